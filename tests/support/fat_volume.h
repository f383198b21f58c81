// FatVolume: a real FAT32 or exFAT volume for the length of a test, made in a sparse image and
// mounted through FUSE at a fresh Linux folder reached through Z:\ (FAT32 by fusefat, exFAT by
// exfat-fuse on a loop device). Both compare names without case and keep coarse times, as the
// USB sticks they stand for do. Mounting needs root, /dev/fuse and those tools; Mounted() says
// whether it worked, and Why() what was missing when not.
#pragma once

#include <string>

namespace testing_support {

enum class FatKind { kFat32, kExFat };

class FatVolume {
public:
    explicit FatVolume(FatKind kind);
    ~FatVolume(); // unmounts and removes the image
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }
    const std::string& Path() const { return m_path; } // Windows path of the volume's root
    const char* Name() const { return m_kind == FatKind::kFat32 ? "FAT32" : "exFAT"; }

private:
    FatKind m_kind;
    std::string m_path;
    std::string m_unixPath;
    std::string m_image;
    std::string m_device; // the loop device of an exFAT volume
    bool m_mounted = false;
    std::string m_why;
};

} // namespace testing_support
