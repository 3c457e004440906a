#include "CompactTree.h"

#include <zlib.h>

namespace
{
constexpr size_t sizeFieldBytes = 4;
} // namespace

struct CompactTree::Packer::Impl
{
    Impl()
    {
        // Level 1: a parameter tree packs almost as small as at the default level, in a fraction
        // of the time, and a snapshot is taken on every gesture.
        ready = deflateInit (&stream, 1) == Z_OK;
    }

    ~Impl()
    {
        if (ready)
            deflateEnd (&stream);
    }

    z_stream stream{};
    bool ready = false;
    juce::MemoryOutputStream raw;
    juce::HeapBlock<Bytef> scratch;
    size_t scratchSize = 0;
};

CompactTree::Packer::Packer()
    : impl (std::make_unique<Impl>())
{
}

CompactTree::Packer::~Packer() = default;

CompactTree CompactTree::Packer::pack (const juce::ValueTree& tree)
{
    CompactTree packed;

    if (! tree.isValid() || ! impl->ready)
        return packed;

    auto& raw = impl->raw;
    raw.reset();
    tree.writeToStream (raw);

    auto& stream = impl->stream;
    deflateReset (&stream);
    const auto bound = (size_t) deflateBound (&stream, (uLong) raw.getDataSize());

    if (impl->scratchSize < bound)
    {
        impl->scratch.malloc (bound);
        impl->scratchSize = bound;
    }

    stream.next_in = static_cast<Bytef*> (const_cast<void*> (raw.getData()));
    stream.avail_in = (uInt) raw.getDataSize();
    stream.next_out = impl->scratch.get();
    stream.avail_out = (uInt) bound;

    if (deflate (&stream, Z_FINISH) != Z_STREAM_END)
        return packed;

    const auto packedBytes = bound - stream.avail_out;
    packed.data.setSize (sizeFieldBytes + packedBytes);
    *static_cast<juce::uint32*> (packed.data.getData()) =
        juce::ByteOrder::swapIfBigEndian ((juce::uint32) raw.getDataSize());
    packed.data.copyFrom (impl->scratch.get(), (int) sizeFieldBytes, packedBytes);
    return packed;
}

juce::ValueTree CompactTree::toValueTree() const
{
    if (data.getSize() <= sizeFieldBytes)
        return {};

    auto rawSize = (uLongf) juce::ByteOrder::littleEndianInt (data.getData());
    juce::MemoryBlock raw (rawSize);
    const auto* packed = static_cast<const Bytef*> (data.getData()) + sizeFieldBytes;

    if (uncompress (static_cast<Bytef*> (raw.getData()), &rawSize, packed, (uLong) (data.getSize() - sizeFieldBytes))
        != Z_OK)
        return {};

    return juce::ValueTree::readFromData (raw.getData(), rawSize);
}
