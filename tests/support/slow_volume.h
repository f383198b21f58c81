// SlowVolume: the tests' slow file system (tests/slow_fs) mounted at a fresh Linux folder over
// a backing folder of its own, reached through Z:\: a share whose metadata calls answer late,
// or not at all while a test holds them, so a test knows a thread is inside the file system.
// The folder's name is drawn and made at once, so no other suite on the machine can take it.
// Needs root, /dev/fuse and the built file system; Mounted() says whether it worked and
// SkipReason() why not.
#pragma once

#include <string>

#include "framework/win32.h"
#include "tests/support/patience.h"

namespace testing_support {

class SlowVolume {
public:
    SlowVolume();
    ~SlowVolume(); // lets held calls go, unmounts and removes its folders
    SlowVolume(const SlowVolume&) = delete;
    SlowVolume& operator=(const SlowVolume&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& SkipReason() const { return m_skipReason; }
    const std::string& Path() const { return m_path; } // Windows path of the mounted folder
    std::string operator/(const std::string& relative) const { return m_path + "\\" + relative; }

    // Every metadata call sleeps this long from now on.
    void SetDelayMs(int ms);
    // From now on every call `op` ("getattr", "open", "create", "mkdir", ...) on a path that
    // holds `text` waits until Release.
    void Hold(const std::string& op, const std::string& text = "");
    // True once a call on a path that holds `text` waits in a hold; false after the bound.
    bool WaitHeld(const std::string& text = "", DWORD timeoutMs = kPatientMs) const;
    // Lets every held call go, and forgets that one was held.
    void Release();

private:
    std::string m_folder; // Windows path of the folder that holds the three below
    std::string m_path;
    std::string m_control;
    std::string m_unixPath;
    std::string m_skipReason;
    bool m_mounted = false;
};

} // namespace testing_support
