// The emulated PC the native driver runs in: a 1 MB real-mode address
// space, DOS memory services over a chain of memory control blocks, the
// console, the video BIOS and the card (card.h), whose four video-memory
// banks lie in the address space. Every port write, BIOS and DOS call is
// recorded in order.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/card.h"
#include "platform/platform.h"

namespace ncr::pc {

using ncr::DosResult;
using ncr::VideoState;

constexpr uint32_t kMemorySize = 0x100000;
// Conventional memory ends below the video windows.
constexpr uint16_t kConventionalEnd = 0xA000;
// The first memory control block; below it lie the vectors and "DOS".
constexpr uint16_t kFirstMcb = 0x0800;
// Owner word of blocks the host program allocates.
constexpr uint16_t kHostPsp = 0x0810;

struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0, sp = 0;
    uint16_t cs = 0, ip = 0, ds = 0, es = 0, ss = 0;
    uint16_t flags = 0x0202;  // interrupt flag set, direction flag clear
};
constexpr uint16_t kInterruptFlag = 0x0200;
constexpr uint16_t kDirectionFlag = 0x0400;

// One recorded machine service, in a compact text form, for example
// "out 3D8 43", "int10 00 03", "int21 48 0400 -> 9BFF", "cli".
struct Event {
    enum class Kind { Port, Bios, Dos, Interrupt };
    Kind kind;
    std::string text;
};

// One memory control block as the chain describes it.
struct McbInfo {
    uint16_t segment;  // of the control block itself; the block starts one paragraph later
    uint16_t owner;    // 0 = free
    uint16_t size;     // paragraphs
    bool last;
};

class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Makes this machine the one the native driver binding talks to.
    void attach();
    static Machine* attached();

    // Memory, addressed by segment:offset with 20-bit wrap-around.
    uint8_t* data() { return memory_.get(); }
    const uint8_t* data() const { return memory_.get(); }
    uint8_t read8(uint16_t segment, uint16_t offset) const;
    uint16_t read16(uint16_t segment, uint16_t offset) const;
    void write8(uint16_t segment, uint16_t offset, uint8_t value);
    void write16(uint16_t segment, uint16_t offset, uint16_t value);
    void writeBytes(uint16_t segment, uint16_t offset, const std::vector<uint8_t>& bytes);

    // The frame buffer as the card holds it: a bank dump of banks 0 to 3.
    std::vector<uint8_t> banks() const;
    // The banks as they are in memory now, read as pixels.
    PixelDecoder screen() const;
    // Pixel value (0 to 3) of device pixel (x, y).
    int pixel(int x, int y) const { return screen().pixel(x, y); }

    Registers regs;

    // DOS int 21h memory services. Each returns the DOS outcome and is recorded.
    DosResult allocate(uint16_t paragraphs);
    DosResult free(uint16_t segment);
    DosResult resize(uint16_t segment, uint16_t paragraphs);
    // 09h: writes the '$'-terminated string at the address to the console.
    void print(uint16_t segment, uint16_t offset);
    const std::string& console() const { return console_; }
    // The chain of memory control blocks, or nothing when it is damaged.
    std::optional<std::vector<McbInfo>> chain() const;
    // Size of the largest free block (after joining free neighbours).
    uint16_t largestFree() const;

    // Video BIOS int 10h.
    VideoState videoState();
    // 00h with AL: mode AL & 7Fh, its video memory cleared unless bit 7 is set.
    void setMode(uint8_t al);
    void selectPage(uint8_t page);
    void setCursor(uint8_t page, uint8_t row, uint8_t column);
    uint8_t biosMode() const { return biosMode_; }
    uint8_t biosPage() const { return biosPage_; }
    void setBiosState(uint8_t mode, uint8_t page) { biosMode_ = mode; biosPage_ = page; }

    // Port I/O; the card is the only device on the bus.
    void out(uint16_t port, uint8_t value);
    uint8_t in(uint16_t port) const;
    const Card& card() const { return card_; }

    void cli();
    void sti();

    const std::vector<Event>& events() const { return events_; }
    // The recorded texts of the given kinds, in order.
    std::vector<std::string> eventTexts(std::initializer_list<Event::Kind> kinds) const;
    void clearEvents() { events_.clear(); }

private:
    void record(Event::Kind kind, std::string text);
    bool validMcb(uint16_t segment) const;
    McbInfo mcbAt(uint16_t segment) const;
    // Calls visit(McbInfo) for each block in order until it returns false;
    // false when the chain is damaged (up to where the walk stopped).
    template <class Visit>
    bool walkChain(Visit&& visit) const;
    // Joins runs of free blocks; false when the chain is damaged.
    bool coalesce();

    std::unique_ptr<uint8_t[]> memory_;
    std::vector<Event> events_;
    std::string console_;
    Card card_;
    uint8_t biosMode_ = 3;
    uint8_t biosPage_ = 0;
    std::array<uint16_t, 8> cursor_{};
};

}  // namespace ncr::pc
