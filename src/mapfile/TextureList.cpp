/*
 * Stores a list of short strings packed back to back in heap blocks, each as one length byte
 * followed by its characters. Appending fills the last block and opens a new one when a name
 * doesn't fit, so no name spans two blocks. A sparse index records where every
 * NamesPerIndexEntry-th name starts; lookup jumps to the nearest entry and walks on with the
 * iterator. Blocks, index and count must change together, since iteration and lookup rely on all
 * three.
 */
#include "mapfile/TextureList.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace talvor {

TextureList::TextureList(std::initializer_list<std::string_view> names)
{
    for (std::string_view name : names)
        push_back(name);
}

TextureList::TextureList(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        push_back(name);
}

TextureList::TextureList(const TextureList& other)
{
    for (std::string_view name : other)
        push_back(name);
}

TextureList& TextureList::operator=(const TextureList& other)
{
    if (this != &other) {
        // The copy is built first, so a failed allocation leaves this list unchanged.
        TextureList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void TextureList::push_back(std::string_view name)
{
    if (name.size() > MaxNameBytes)
        throw std::length_error("A texture name is longer than 255 bytes");
    const auto needed = static_cast<std::uint32_t>(name.size() + 1);
    // A name of 3 bytes needs 4. Used never exceeds Capacity, so the unsigned subtraction can't
    // wrap.
    if (Blocks.empty() || Blocks.back().Capacity - Blocks.back().Used < needed) {
        // Blocks grow with the list up to a fixed size, so a short list
        // stays small and a long one wastes at most one name's room a block.
        const std::uint32_t capacity = Blocks.empty()
            ? FirstBlockBytes
            : std::max(FirstBlockBytes, std::min(LargestBlockBytes, Blocks.back().Capacity * 2));
        Block block;
        block.Bytes.reset(new unsigned char[capacity]);
        block.Capacity = capacity;
        Blocks.push_back(std::move(block));
    }
    Block& block = Blocks.back();
    // Must run before Used and Count advance: the entry has to point at this name's length byte.
    if (Count % NamesPerIndexEntry == 0)
        Index.push_back({static_cast<std::uint32_t>(Blocks.size() - 1), block.Used});
    unsigned char* at = block.Bytes.get() + block.Used;
    *at = static_cast<unsigned char>(name.size());
    if (!name.empty())
        std::memcpy(at + 1, name.data(), name.size());
    block.Used += needed;
    ++Count;
}

void TextureList::clear()
{
    Blocks.clear();
    Index.clear();
    Count = 0;
}

void TextureList::shrink_to_fit()
{
    // Only the last block is trimmed. Its bytes move, so views of names in it become invalid; a
    // later push_back opens a new block.
    if (!Blocks.empty() && Blocks.back().Used < Blocks.back().Capacity) {
        Block& last = Blocks.back();
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[std::max<std::uint32_t>(last.Used, 1)]);
        std::memcpy(bytes.get(), last.Bytes.get(), last.Used);
        last.Bytes = std::move(bytes);
        last.Capacity = std::max<std::uint32_t>(last.Used, 1);
    }
    Blocks.shrink_to_fit();
    Index.shrink_to_fit();
}

std::size_t TextureList::MemoryBytes() const
{
    std::size_t bytes = Blocks.capacity() * sizeof(Block) + Index.capacity() * sizeof(Position);
    for (const Block& block : Blocks)
        bytes += block.Capacity;
    return bytes;
}

std::string_view TextureList::const_iterator::operator*() const
{
    const unsigned char* at = List->Blocks[Block].Bytes.get() + Offset;
    return {reinterpret_cast<const char*>(at + 1), *at};
}

TextureList::const_iterator& TextureList::const_iterator::operator++()
{
    const TextureList::Block& block = List->Blocks[Block];
    Offset += 1u + block.Bytes[Offset];
    ++Index;
    // In the last block the offset stays at Used, so a name appended there later is found at that
    // spot.
    if (Offset == block.Used && Block + 1 < List->Blocks.size()) {
        ++Block;
        Offset = 0;
    }
    return *this;
}

TextureList::const_iterator TextureList::begin() const
{
    const_iterator it;
    it.List = this;
    return it;
}

TextureList::const_iterator TextureList::end() const
{
    const_iterator it;
    it.List = this;
    it.Index = Count;
    return it;
}

std::string_view TextureList::operator[](std::size_t index) const
{
    // `index` must be below size(). With 16 names per entry, say, index 37 starts at entry 2 (name
    // 32) and takes five steps.
    const Position start = Index[index / NamesPerIndexEntry];
    const_iterator it;
    it.List = this;
    it.Block = start.Block;
    it.Offset = start.Offset;
    it.Index = index - index % NamesPerIndexEntry;
    while (it.Index != index)
        ++it;
    return *it;
}

bool operator==(const TextureList& a, const TextureList& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace talvor
