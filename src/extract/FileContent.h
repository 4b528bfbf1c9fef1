#pragma once
// The bytes of a file being read: held in a buffer of their own, or mapped read-only from
// the file where the system allows it, so that a large extract is not copied. Copies share
// the bytes; they stay valid as long as any copy lives.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace ql {

class FileContent {
public:
    FileContent() = default;
    explicit FileContent(std::string bytes) {
        auto held = std::make_shared<const std::string>(std::move(bytes));
        view_ = *held;
        owner_ = std::move(held);
    }
    // Bytes held elsewhere (a mapping); `release` lets go of them when the last copy goes,
    // or `releaseBehind` where given, once ReleaseBytesBehind asked for it.
    FileContent(std::string_view bytes, std::function<void()> release,
                std::function<void()> releaseBehind = {})
        : behind_(std::make_shared<std::atomic<bool>>(false)),
          owner_(static_cast<const void*>(bytes.data()),
                 [release = std::move(release), releaseBehind = std::move(releaseBehind),
                  behind = behind_](const void*) {
                     if (*behind && releaseBehind) {
                         releaseBehind();
                     } else {
                         release();
                     }
                 }),
          view_(bytes) {}

    std::string_view View() const { return view_; }
    // Lets go of this copy's bytes; the last copy to go releases them behind the caller
    // where the system can (a large mapping is unmapped on a thread of its own), for a
    // caller that waits for something else meanwhile. Whether the file changed can still
    // be asked.
    void ReleaseBytesBehind() {
        if (behind_) behind_->store(true);
        owner_.reset();
        view_ = {};
    }

    // Whether the file may have changed since it was read: part of a mapping vanished
    // (the file was cut short), or its name now reaches another file, or one of another
    // size or modification time. Copies share the probe; without one, never.
    bool Changed() const { return changed_ && (*changed_)(); }
    void SetChangeProbe(std::function<bool()> probe) {
        changed_ = std::make_shared<const std::function<bool()>>(std::move(probe));
    }

private:
    std::shared_ptr<std::atomic<bool>> behind_;  // shared by the copies
    std::shared_ptr<const void> owner_;
    std::string_view view_;
    std::shared_ptr<const std::function<bool()>> changed_;
};

}  // namespace ql
