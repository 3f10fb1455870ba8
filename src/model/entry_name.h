// An entry's name as the lists hold it: 16 bytes in the entry, names of up to 15 bytes inside
// them and longer ones in one heap block of exactly their length. A volume of millions of
// entries pays for each name about what its bytes take, not a std::string's 32 bytes plus a
// block rounded up for its terminator and spare capacity.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vesker {

class EntryName {
public:
    EntryName() noexcept { Reset(); }
    EntryName(std::string_view text) { Assign(text); }
    EntryName(const std::string& text) { Assign(text); }
    EntryName(const char* text) { Assign(text ? std::string_view(text) : std::string_view()); }
    EntryName(const EntryName& other) { Assign(other.view()); }
    EntryName(EntryName&& other) noexcept
    {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.Reset();
    }
    ~EntryName() { Release(); }

    EntryName& operator=(const EntryName& other)
    {
        if (this != &other)
            *this = other.view();
        return *this;
    }
    EntryName& operator=(EntryName&& other) noexcept
    {
        if (this != &other) {
            Release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.Reset();
        }
        return *this;
    }
    EntryName& operator=(std::string_view text)
    {
        // The text may lie in this name's own block: copy it out before letting the block go.
        EntryName fresh(text);
        return *this = std::move(fresh);
    }
    EntryName& operator=(const std::string& text) { return *this = std::string_view(text); }
    EntryName& operator=(const char* text) { return *this = EntryName(text); }
    EntryName& assign(std::string_view text) { return *this = text; }
    EntryName& assign(size_t count, char c) { return *this = std::string(count, c); }
    EntryName& operator+=(std::string_view more)
    {
        std::string joined(view());
        joined += more;
        return *this = joined;
    }

    size_t size() const noexcept
    {
        if (OnHeap()) {
            uint32_t n;
            std::memcpy(&n, bytes_ + kPointerBytes, sizeof n);
            return n;
        }
        return bytes_[kTag];
    }
    size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    const char* data() const noexcept
    {
        if (OnHeap()) {
            const char* p;
            std::memcpy(&p, bytes_, sizeof p);
            return p;
        }
        return reinterpret_cast<const char*>(bytes_);
    }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    char operator[](size_t i) const noexcept { return data()[i]; }
    char front() const noexcept { return data()[0]; }
    char back() const noexcept { return data()[size() - 1]; }

    std::string_view view() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    operator std::string() const { return str(); }
    std::string substr(size_t pos, size_t n = std::string::npos) const { return std::string(view().substr(pos, n)); }
    size_t find(char c, size_t pos = 0) const noexcept { return view().find(c, pos); }
    size_t rfind(char c, size_t pos = std::string::npos) const noexcept { return view().rfind(c, pos); }
    int compare(std::string_view other) const noexcept { return view().compare(other); }

    friend bool operator==(const EntryName& a, const EntryName& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const EntryName& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const EntryName& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const EntryName& a, const char* b) noexcept { return a.view() == std::string_view(b); }
    friend auto operator<=>(const EntryName& a, const EntryName& b) noexcept { return a.view() <=> b.view(); }
    friend auto operator<=>(const EntryName& a, std::string_view b) noexcept { return a.view() <=> b; }
    friend std::string operator+(const EntryName& a, std::string_view b)
    {
        std::string s(a.view());
        s += b;
        return s;
    }
    friend std::string operator+(std::string_view a, const EntryName& b)
    {
        std::string s(a);
        s += b.view();
        return s;
    }

private:
    static constexpr size_t kPointerBytes = sizeof(char*);
    static constexpr size_t kTag = 15;           // the last byte: an inline length, or kHeap
    static constexpr uint8_t kHeap = 0xFF;
    static constexpr size_t kInlineMax = kTag;   // bytes that fit before the tag

    bool OnHeap() const noexcept { return bytes_[kTag] == kHeap; }
    void Reset() noexcept
    {
        std::memset(bytes_, 0, sizeof bytes_);
    }
    void Release() noexcept
    {
        if (OnHeap()) {
            char* p;
            std::memcpy(&p, bytes_, sizeof p);
            delete[] p;
        }
    }
    void Assign(std::string_view text)
    {
        Reset();
        if (text.size() <= kInlineMax) {
            std::memcpy(bytes_, text.data(), text.size());
            bytes_[kTag] = static_cast<uint8_t>(text.size());
            return;
        }
        // Names come from directory entries and records (at most a few hundred bytes); a length
        // past 32 bits is cut rather than wrapped.
        const uint32_t n = text.size() > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(text.size());
        char* p = new char[n];
        std::memcpy(p, text.data(), n);
        std::memcpy(bytes_, &p, sizeof p);
        std::memcpy(bytes_ + kPointerBytes, &n, sizeof n);
        bytes_[kTag] = kHeap;
    }

    alignas(8) uint8_t bytes_[16];
};

static_assert(sizeof(EntryName) == 16);

std::ostream& operator<<(std::ostream& out, const EntryName& name);

} // namespace vesker
