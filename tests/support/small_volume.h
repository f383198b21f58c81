// SmallVolume: a size-limited tmpfs mounted at a fresh Linux folder for the length of a test
// and reached through Z:\, so a full disk or a read-only folder is the real thing. Mounting
// needs root; Mounted() says whether it worked.
#pragma once

#include <cstddef>
#include <string>

namespace testing_support {

class SmallVolume {
public:
    explicit SmallVolume(unsigned long long bytes);
    ~SmallVolume(); // unmounts and removes the folder
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Path() const { return m_path; } // Windows path of the folder
    // Fills the volume with the file `name`, then gives back `room` bytes of it.
    bool FillLeaving(const std::string& name, unsigned long room);
    // Remounts the volume read-only (or writable again); false when that failed.
    bool SetReadOnly(bool readOnly);

private:
    std::string m_path;
    std::string m_unixPath;
    bool m_mounted = false;
};

} // namespace testing_support
