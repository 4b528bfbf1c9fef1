/*
 * Sizes an owner widget to a marker rectangle: once when built, again on each SetBounds until the
 * owner is first shown, and a last time at that first Show, seen through an event filter on the
 * owner.
 */
#include "ui/AutoSize.h"

#include <QEvent>
#include <QWidget>

namespace ql {

TAutoSize::TAutoSize(QWidget* owner, const QRect& marker)
    : QObject(owner), FOwner(owner), FBounds(marker) {
    SizeOwnerToMarker();
    FOwner->installEventFilter(this);
}

TAutoSize::~TAutoSize() {
    FOwner->removeEventFilter(this);
}

void TAutoSize::SetBounds(const QRect& marker) {
    FBounds = marker;
    if (!FSized) SizeOwnerToMarker();
}

void TAutoSize::SizeOwnerToMarker() {
    // left + width is one past the marker's right edge: a 2 x 2 marker at (398, 298) gives a 400 x
    // 300 client area.
    const QSize client(FBounds.left() + FBounds.width(), FBounds.top() + FBounds.height());
    // A window of fixed size stays fixed, at the marker's size.
    if (FOwner->minimumSize() == FOwner->maximumSize()) {
        FOwner->setFixedSize(client);
    } else {
        FOwner->resize(client);
    }
}

bool TAutoSize::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FOwner) OwnerMessageHook(*event);
    return QObject::eventFilter(watched, event);
}

void TAutoSize::OwnerMessageHook(const QEvent& event) {
    if (event.type() == QEvent::Show && !FSized) {
        SizeOwnerToMarker();
        FSized = true;
    }
}

}  // namespace ql
