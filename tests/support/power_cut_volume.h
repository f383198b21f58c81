// PowerCutVolume: the tests' power-cut file system (tests/power_cut_fs) mounted at a fresh
// Linux folder over a backing folder of its own, and reached through Z:\. Cut() loses what a
// power cut would (writes since a file's last flush; in the names model also the changes of
// names and sizes since the last flush of any file); Restart() mounts it anew over what the
// disk then holds, as the next start of the machine finds it. Needs root, /dev/fuse and the
// built file system; Mounted() says whether it worked and SkipReason() why not.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

// What the file system models: file data only (names written through at once), or a
// journaling file system's names and sizes too.
enum class PowerCutModel { kDataOnly, kNames };

// How much of what is not yet durable a cut keeps, of the data pages and of the log of
// names (a prefix of it); the names are ignored in the data-only model.
enum class Kept { kNothing, kSome, kEverything };
struct CutKeeps {
    Kept pages;
    Kept names;
};
inline constexpr CutKeeps kKeepNothing{Kept::kNothing, Kept::kNothing};
inline constexpr CutKeeps kKeepSome{Kept::kSome, Kept::kSome};

// The order a cut writes to the volume's control file.
std::string CutOrder(uint64_t seed, CutKeeps keeps);
// Cuts the power of the volume at Windows path `volume` (any process may): false when the
// file system did not take the order. A second cut does nothing.
bool CutPowerOf(const std::string& volume, const std::string& order);
// Whether the file at `path` below `volume` ("\\"-separated) has writes since its last flush.
bool UnflushedOn(const std::string& volume, const std::string& path);

class PowerCutVolume {
public:
    explicit PowerCutVolume(PowerCutModel model = PowerCutModel::kDataOnly);
    ~PowerCutVolume(); // unmounts and removes both folders
    PowerCutVolume(const PowerCutVolume&) = delete;
    PowerCutVolume& operator=(const PowerCutVolume&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& SkipReason() const { return m_skipReason; }
    const std::string& Path() const { return m_path; } // Windows path of the mounted folder
    std::string operator/(const std::string& relative) const { return m_path + "\\" + relative; }

    // Cuts the power: from now on every change is refused. False when the file system did
    // not take the order.
    bool Cut(uint64_t seed, CutKeeps keeps) { return CutPowerOf(m_path, CutOrder(seed, keeps)); }
    // Whether the file at `path` (below the volume, "\\"-separated) has writes since its last
    // flush.
    bool Unflushed(const std::string& path) const { return UnflushedOn(m_path, path); }
    // Mounts the volume anew; nothing may hold a file or folder of it open then.
    bool Restart();

private:
    bool Mount();
    void Unmount();

    std::string m_path;
    std::string m_unixPath;
    std::string m_unixBacking;
    std::string m_program; // the file system's host path, quoted, with the model's option
    std::string m_skipReason;
    bool m_mounted = false;
};

} // namespace testing_support
