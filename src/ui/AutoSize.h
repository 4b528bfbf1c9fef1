#pragma once
// TAutoSize: a size marker that gives its owner window the client area it was
// designed with. The marker sits with its bottom-right corner on the designed
// client area's bottom-right corner; the owner's client area follows that corner
// while the owner is built and once more at the owner's first show.

#include <QObject>
#include <QRect>

class QWidget;

namespace ql {

class TAutoSize : public QObject {
    Q_OBJECT
public:
    // `marker`: the marker's place in the owner's client area, normally 2 x 2 pixels
    // at (client width - 2, client height - 2).
    TAutoSize(QWidget* owner, const QRect& marker);
    ~TAutoSize() override;

    // Moves the marker; before the owner's first show the owner follows it.
    void SetBounds(const QRect& marker);
    const QRect& Bounds() const { return FBounds; }
    bool Sized() const { return FSized; }

    // Owner's client size := the marker's bottom-right corner.
    virtual void SizeOwnerToMarker();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Acts on the owner's first show; every event goes on to the owner unchanged.
    void OwnerMessageHook(const QEvent& event);

    QWidget* FOwner;
    QRect FBounds;
    bool FSized = false;
};

}  // namespace ql
