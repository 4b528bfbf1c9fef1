#pragma once
// While a program of ours runs it holds a mark that the Windows setup and uninstaller look
// for, so that they ask the user to close it before they change any file: a running
// program's files cannot be replaced or removed there, and a half-done upgrade or
// uninstall would leave a broken installation. Other systems need no mark.

namespace ql {

// The name of the mark: a named mutex in the user's session. installer/QL2019DM.nsi
// looks for the same name.
inline constexpr const wchar_t* kRunningMarkName = L"QL2019DM.Running";

class RunningMark {
public:
    RunningMark();
    ~RunningMark();
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    void* handle_ = nullptr;
};

}  // namespace ql
