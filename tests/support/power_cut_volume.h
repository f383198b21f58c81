// PowerCutVolume: the tests' power-cut file system (tests/power_cut_fs) mounted at a fresh
// Linux folder over a backing folder of its own, and reached through Z:\. Cut() loses what a
// power cut would (every write since a file's last flush, or a seeded part of them);
// Restart() mounts it anew over what the disk then holds, as the next start of the machine
// finds it. Needs root, /dev/fuse and the built file system; Mounted() says whether it worked
// and SkipReason() why not.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

enum class CutKeeps { kNothing, kSome };

class PowerCutVolume {
public:
    PowerCutVolume();
    ~PowerCutVolume(); // unmounts and removes both folders
    PowerCutVolume(const PowerCutVolume&) = delete;
    PowerCutVolume& operator=(const PowerCutVolume&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& SkipReason() const { return m_skipReason; }
    const std::string& Path() const { return m_path; } // Windows path of the mounted folder
    std::string operator/(const std::string& relative) const { return m_path + "\\" + relative; }

    // Cuts the power: from now on every change is refused. False when the file system did
    // not take the order.
    bool Cut(uint64_t seed, CutKeeps keeps);
    // Whether the file at `path` (below the volume, "\\"-separated) has writes since its last
    // flush.
    bool Unflushed(const std::string& path) const;
    // Mounts the volume anew; nothing may hold a file or folder of it open then.
    bool Restart();

private:
    bool Mount();
    void Unmount();

    std::string m_path;
    std::string m_unixPath;
    std::string m_unixBacking;
    std::string m_program; // the file system's host path, quoted
    std::string m_skipReason;
    bool m_mounted = false;
};

} // namespace testing_support
