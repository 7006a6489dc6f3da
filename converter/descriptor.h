// A file descriptor closed when its owner goes.
#ifndef LEKVANO_DESCRIPTOR_H
#define LEKVANO_DESCRIPTOR_H

#include <unistd.h>

// Owns one file descriptor and closes it when destroyed or when a new one is assigned; copying is
// forbidden, so no second owner closes it.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        // A negative value, such as the default -1, means nothing is held.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
        return *this;
    }

    int get() const { return m_fd; }

private:
    int m_fd;
};

#endif
