// The door's end of its link to the board that plays the game: the door socket of a board on
// the same machine, or an SSH channel to a hub (HubLink). The relay reads and writes door frames
// through it and waits on its descriptor, whichever it is.
#pragma once

#include <string>
#include <string_view>

namespace server {

class DoorBoardLink {
public:
    enum class Read : uint8_t {
        Bytes,    // `bytes` holds what the board sent
        Nothing,  // nothing yet: wait on pollFd()
        Closed,   // the board closed the link
        Failed,   // the link broke: `why` says how
    };

    virtual ~DoorBoardLink() = default;
    // Readable when the board may have sent something.
    virtual int pollFd() const = 0;
    // True when bytes of the board are already taken off the descriptor and wait in the link,
    // so that waiting on pollFd() would not see them.
    virtual bool holdsInput() { return false; }
    // Appends what the board has sent, without waiting.
    virtual Read read(std::string& bytes, std::string& why) = 0;
    // Writes all of `bytes`, waiting as long as the link needs. False when the link is gone.
    virtual bool write(std::string_view bytes) = 0;
};

// A connected socket (the door socket): read and written as it is; closed with the link.
class DescriptorBoardLink : public DoorBoardLink {
public:
    explicit DescriptorBoardLink(int fd) : fd_(fd) {}
    ~DescriptorBoardLink() override;
    DescriptorBoardLink(const DescriptorBoardLink&) = delete;
    DescriptorBoardLink& operator=(const DescriptorBoardLink&) = delete;

    int pollFd() const override { return fd_; }
    Read read(std::string& bytes, std::string& why) override;
    bool write(std::string_view bytes) override;

private:
    int fd_;
};

}  // namespace server
