// The container of an entry list: std::vector's interface over fixed blocks of entries. A
// vector that doubles holds its old and its new buffer at once while it grows, so a list of a
// million entries peaks near twice its size; blocks never move, so the peak is the list itself
// (and references to entries stay valid while the list grows).
#pragma once
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vesker {

// Slots 0 to size_ - 1 hold constructed entries; the slots after them, in the last used block and
// in spare blocks, are raw memory. Each method has to keep that border exact, since clear()
// destroys precisely size_ entries.
template <typename T>
class EntryList {
    static constexpr size_t kShift = 12; // 4,096 entries a block
    static constexpr size_t kBlock = size_t(1) << kShift;
    static constexpr size_t kMask = kBlock - 1;

    // An iterator is a list pointer and an index, not an entry's address, so it stays usable while
    // the list grows. It follows the list object: after a move it still points at the list that
    // was moved from.
    template <bool Const>
    class Iter {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using List = std::conditional_t<Const, const EntryList, EntryList>;
        using reference = std::conditional_t<Const, const T&, T&>;
        using pointer = std::conditional_t<Const, const T*, T*>;

        Iter() = default;
        Iter(List* list, size_t i) : list_(list), i_(i) {}
        // Lets an iterator be passed where a const one is wanted; the other way does not compile,
        // as a const list pointer cannot become a plain one.
        operator Iter<true>() const { return Iter<true>(list_, i_); }

        reference operator*() const { return (*list_)[i_]; }
        pointer operator->() const { return &(*list_)[i_]; }
        // A negative n wraps when it is added to the unsigned index, and the sum still comes out
        // right: 5 + (-2) gives 3.
        reference operator[](difference_type n) const { return (*list_)[i_ + n]; }
        Iter& operator++() { ++i_; return *this; }
        Iter operator++(int) { Iter t = *this; ++i_; return t; }
        Iter& operator--() { --i_; return *this; }
        Iter operator--(int) { Iter t = *this; --i_; return t; }
        Iter& operator+=(difference_type n) { i_ += n; return *this; }
        Iter& operator-=(difference_type n) { i_ -= n; return *this; }
        friend Iter operator+(Iter a, difference_type n) { return a += n; }
        friend Iter operator+(difference_type n, Iter a) { return a += n; }
        friend Iter operator-(Iter a, difference_type n) { return a -= n; }
        friend difference_type operator-(const Iter& a, const Iter& b)
        {
            // Both indexes turn signed before the subtraction, so a distance backwards is
            // negative.
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        // Only the indexes are compared, so both iterators must come from the same list.
        friend bool operator==(const Iter& a, const Iter& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const Iter& a, const Iter& b) { return a.i_ <=> b.i_; }

    private:
        template <bool>
        friend class Iter;
        List* list_ = nullptr;
        size_t i_ = 0;
    };

public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    EntryList() = default;
    EntryList(std::initializer_list<T> items) { Append(items.begin(), items.end()); }
    EntryList(const EntryList& other) { Append(other.begin(), other.end()); }
    EntryList(EntryList&& other) noexcept
        : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0))
    {
        // The source must own no blocks any more, or its destructor would free them a second time.
        other.blocks_.clear();
    }
    ~EntryList() { Release(); }

    EntryList& operator=(const EntryList& other)
    {
        // Assigning a list to itself would clear the entries before they could be copied.
        if (this != &other) {
            // The blocks stay after clear(), so the copies fill them before new ones are
            // allocated.
            clear();
            Append(other.begin(), other.end());
        }
        return *this;
    }
    EntryList& operator=(EntryList&& other) noexcept
    {
        if (this != &other) {
            // The own blocks go first; overwriting blocks_ would only drop the pointers to them.
            Release();
            blocks_ = std::move(other.blocks_);
            other.blocks_.clear();
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    EntryList& operator=(std::initializer_list<T> items)
    {
        clear();
        Append(items.begin(), items.end());
        return *this;
    }

    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Counts the slots of blocks already taken, so reserve() does not raise it.
    size_t capacity() const noexcept { return blocks_.size() * kBlock; }

    // Entry 5000 is in block 1 at slot 904: 5000 >> 12 is 1 and 5000 & 4095 is 904. The index is
    // not checked; at() does that.
    T& operator[](size_t i) noexcept { return blocks_[i >> kShift][i & kMask]; }
    const T& operator[](size_t i) const noexcept { return blocks_[i >> kShift][i & kMask]; }
    T& at(size_t i)
    {
        if (i >= size_)
            throw std::out_of_range("EntryList::at");
        return (*this)[i];
    }
    const T& at(size_t i) const
    {
        if (i >= size_)
            throw std::out_of_range("EntryList::at");
        return (*this)[i];
    }
    T& front() noexcept { return (*this)[0]; }
    const T& front() const noexcept { return (*this)[0]; }
    // The list must hold an entry: with size_ at 0 the index would wrap.
    T& back() noexcept { return (*this)[size_ - 1]; }
    const T& back() const noexcept { return (*this)[size_ - 1]; }

    iterator begin() noexcept { return iterator(this, 0); }
    iterator end() noexcept { return iterator(this, size_); }
    const_iterator begin() const noexcept { return const_iterator(this, 0); }
    const_iterator end() const noexcept { return const_iterator(this, size_); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    template <typename... Args>
    T& emplace_back(Args&&... args)
    {
        // The arguments may refer to an entry of this same list, because taking a new block moves
        // none of the old entries.
        T* slot = Slot();
        ::new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
        // Counted only once the constructor has returned: if it throws, the slot stays raw and is
        // never destroyed.
        ++size_;
        return *slot;
    }
    void push_back(const T& item) { emplace_back(item); }
    void push_back(T&& item) { emplace_back(std::move(item)); }
    void pop_back() noexcept
    {
        std::destroy_at(&back());
        --size_;
    }

    // Blocks are taken as entries arrive; reserving only sizes the table of blocks.
    void reserve(size_t n) { blocks_.reserve((n + kMask) >> kShift); }
    void clear() noexcept
    {
        // Destroys from last to first and keeps the blocks for the next fill; Release() or
        // shrink_to_fit() gives them back.
        for (size_t i = size_; i > 0; --i)
            std::destroy_at(&(*this)[i - 1]);
        size_ = 0;
    }
    // Gives back the blocks that hold no entry.
    void shrink_to_fit()
    {
        // Rounded up to whole blocks: 4,096 entries need 1 block, 4,097 need 2, none need 0.
        const size_t used = (size_ + kMask) >> kShift;
        while (blocks_.size() > used) {
            // Blocks past the used ones hold no constructed entry, so there is nothing to destroy
            // before freeing them.
            std::allocator<T>().deallocate(blocks_.back(), kBlock);
            blocks_.pop_back();
        }
        blocks_.shrink_to_fit();
    }

    explicit operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

private:
    T* Slot()
    {
        // The next entry's block number equals the block count only when every slot is taken, as
        // with 4,096 entries in 1 block. After clear() or pop_back() it is lower, and a spare
        // block is used again.
        if ((size_ >> kShift) == blocks_.size())
            blocks_.push_back(std::allocator<T>().allocate(kBlock));
        return &blocks_[size_ >> kShift][size_ & kMask];
    }
    template <typename It>
    void Append(It first, It last)
    {
        for (; first != last; ++first)
            emplace_back(*first);
    }
    void Release() noexcept
    {
        // Entries are destroyed while their memory still exists; only then are the blocks freed.
        clear();
        for (T* b : blocks_)
            std::allocator<T>().deallocate(b, kBlock);
        blocks_.clear();
    }

    // Owned by the list; each block was allocated for kBlock entries and must be freed with that
    // same count.
    std::vector<T*> blocks_;
    size_t size_ = 0;
};

} // namespace vesker
