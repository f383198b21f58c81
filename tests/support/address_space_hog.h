// A real shortage of memory for the test process: its address space is reserved (MEM_RESERVE,
// which costs no memory of the machine) except one free range of `leave` bytes, so that the
// allocations of the code under test run out for real once the heaps have used that range
// and what they hold already. Given back on destruction or Release.
#pragma once

#include <cstddef>
#include <vector>

namespace testing_support {

class AddressSpaceHog {
public:
    explicit AddressSpaceHog(size_t leave);
    ~AddressSpaceHog() { Release(); }
    AddressSpaceHog(const AddressSpaceHog&) = delete;
    AddressSpaceHog& operator=(const AddressSpaceHog&) = delete;

    void Release();
    // Bytes reserved by the hog.
    size_t Reserved() const { return m_reserved; }

private:
    std::vector<void*> m_blocks;
    size_t m_reserved = 0;
};

} // namespace testing_support
