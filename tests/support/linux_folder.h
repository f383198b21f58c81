// A scratch folder on the Linux side's /tmp, where a test can have the host's shell make what
// Windows functions cannot: named pipes and sockets. Removed by the host too, since Wine's own
// delete leaves pipes and sockets in place.
#pragma once

#include <string>

namespace testing_support {

class LinuxFolder {
public:
    LinuxFolder();
    ~LinuxFolder();
    LinuxFolder(const LinuxFolder&) = delete;
    LinuxFolder& operator=(const LinuxFolder&) = delete;

    // The folder as Wine shows it ("Z:\tmp\…"), and a path below it.
    std::string Path() const { return "Z:\\tmp\\" + m_name; }
    std::string operator/(const std::string& relative) const { return Path() + "\\" + relative; }
    // A path below it as the host names it, for a shell command.
    std::string Unix(const std::string& relative) const {
        return "/tmp/" + m_name + "/" + relative;
    }

private:
    std::string m_name;
};

} // namespace testing_support
