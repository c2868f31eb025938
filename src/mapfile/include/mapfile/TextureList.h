#pragma once

#include "mapfile/MapNames.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

// A map's texture names, in list order, stored compactly: each name costs
// its bytes and one byte of length, packed into blocks, plus a few bytes
// of index per 64 names. A map file spends at least one byte of white
// space after each name, so a list read from a file never takes more
// memory than about the file's own size. Names are at most MaxNameBytes.
class TextureList {
public:
    TextureList() = default;
    TextureList(std::initializer_list<std::string_view> names);
    explicit TextureList(const std::vector<std::string>& names);
    TextureList(TextureList&&) noexcept = default;
    TextureList& operator=(TextureList&&) noexcept = default;
    TextureList(const TextureList& other);
    TextureList& operator=(const TextureList& other);

    std::size_t size() const { return Count; }
    bool empty() const { return Count == 0; }
    // The name at `index` (below size()); walks at most 63 names.
    std::string_view operator[](std::size_t index) const;

    // Appends a name; throws std::length_error for one over 255 bytes.
    void push_back(std::string_view name);
    void clear();
    // Gives back the room kept for more names.
    void shrink_to_fit();

    // Memory held, in bytes, for tests and benchmarks.
    std::size_t MemoryBytes() const;

    // Walks the names in order, one step per name.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        std::string_view operator*() const;
        const_iterator& operator++();
        const_iterator operator++(int) { const_iterator was = *this; ++*this; return was; }
        bool operator==(const const_iterator& other) const { return Index == other.Index; }
        bool operator!=(const const_iterator& other) const { return Index != other.Index; }

    private:
        friend class TextureList;
        const TextureList* List = nullptr;
        std::size_t Block = 0;
        std::size_t Offset = 0;
        std::size_t Index = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;

    const_iterator begin() const;
    const_iterator end() const;

    friend bool operator==(const TextureList& a, const TextureList& b);
    friend bool operator!=(const TextureList& a, const TextureList& b) { return !(a == b); }

private:
    struct Block {
        std::unique_ptr<unsigned char[]> Bytes; // [length][name bytes] ...
        std::uint32_t Capacity = 0;
        std::uint32_t Used = 0;
    };
    struct Position {
        std::uint32_t Block;
        std::uint32_t Offset;
    };
    static constexpr std::size_t NamesPerIndexEntry = 64;
    static constexpr std::uint32_t FirstBlockBytes = 512;
    static constexpr std::uint32_t LargestBlockBytes = 64u << 10;

    std::vector<Block> Blocks;
    std::vector<Position> Index; // where every 64th name begins
    std::size_t Count = 0;
};

} // namespace talvor
