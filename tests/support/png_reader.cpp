/*
 * Turns the bytes of a PNG into RGB rows: the IDAT chunks are joined into one zlib stream, the
 * stream is inflated block by block, and each row's filter is undone against the row above. All
 * blocks append to the same output, since a match may reach back into an earlier block.
 * Huffman-coded blocks build their two code tables first and then share one symbol loop. A break
 * in the stream is thrown as an internal type, which the reader catches and turns into an empty
 * result. Reading the size alone inflates nothing.
 */
#include "support/png_reader.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace kestrin::test {
namespace {

// A damaged stream ends the read.
struct Damaged {};

// Deflate fills each byte from its low bit. A byte is loaded only when the bits at hand are too
// few, so fewer than eight are left over after each read.
class BitReader {
public:
    explicit BitReader(std::string_view data) : data_(data) {}
    // From the byte 0xB5, Bits(3) gives 5 and then Bits(5) gives 22. A count of 0 reads nothing
    // and returns 0, which length and distance codes without extra bits rely on.
    unsigned Bits(int count) {
        unsigned value = bitBuffer_;
        while (bitCount_ < count) {
            if (at_ >= data_.size()) throw Damaged{};
            value |= static_cast<unsigned>(static_cast<unsigned char>(data_[at_++])) << bitCount_;
            bitCount_ += 8;
        }
        bitBuffer_ = value >> count;
        bitCount_ -= count;
        return value & ((1u << count) - 1);
    }
    // Drops the rest of a partly used byte. No whole byte can be waiting in the buffer, so at_
    // already stands on the next one.
    void AlignToByte() {
        bitBuffer_ = 0;
        bitCount_ = 0;
    }
    // Bypasses the bit buffer, so it is in step with the stream only after AlignToByte.
    std::uint8_t Byte() {
        if (at_ >= data_.size()) throw Damaged{};
        return static_cast<std::uint8_t>(data_[at_++]);
    }

private:
    std::string_view data_;
    std::size_t at_ = 0;
    unsigned bitBuffer_ = 0;
    int bitCount_ = 0;
};

// Canonical Huffman code: the count of codes of each length and the symbols in code order.
struct Huffman {
    // count[0] holds the symbols that have no code; Decode starts at length 1 and passes over it.
    std::array<short, 16> count{};
    std::array<short, 288> symbol{};
};

// Sorts the symbols by code length, and by value within a length, which is the order canonical
// codes are given out in. Lengths {2, 1, 3, 3} give offsets 0, 1, 2 for lengths 1, 2, 3 and the
// symbols {1, 0, 2, 3}.
void Build(Huffman& code, const short* lengths, int n) {
    code.count.fill(0);
    for (int i = 0; i < n; ++i) ++code.count[static_cast<std::size_t>(lengths[i])];
    std::array<short, 16> offsets{};
    for (std::size_t length = 1; length < 15; ++length) {
        offsets[length + 1] = static_cast<short>(offsets[length] + code.count[length]);
    }
    for (int i = 0; i < n; ++i) {
        const std::size_t length = static_cast<std::size_t>(lengths[i]);
        if (length != 0) code.symbol[static_cast<std::size_t>(offsets[length]++)] = static_cast<short>(i);
    }
}

// Reads one bit at a time; first is the lowest code of the current length and index the place of
// its symbol. With the lengths {2, 1, 3, 3}, the bits 1, 0 fail at length 1 (1 - 1 is not below
// 0), then make value 2 with first 2 and index 1, so the result is symbol[1] = 0.
int Decode(BitReader& in, const Huffman& code) {
    int value = 0, first = 0, index = 0;
    for (std::size_t length = 1; length < 16; ++length) {
        value |= static_cast<int>(in.Bits(1));
        const int count = code.count[length];
        if (value - count < first) return code.symbol[static_cast<std::size_t>(index + (value - first))];
        index += count;
        first += count;
        first <<= 1;
        value <<= 1;
    }
    // No code of up to 15 bits matched, which an incomplete table allows: the fixed distance table
    // leaves two of its 32 five-bit codes unused.
    throw Damaged{};
}

// Indexed by symbol - 257, with the extra bits added to the base: symbol 266 is index 9, base 13
// with one extra bit, so a length of 13 or 14. The distance tables work the same way from symbol
// 0.
constexpr std::array<short, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<short, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<short, 30> kDistanceBase{1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                              33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                              1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<short, 30> kDistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void Codes(BitReader& in, std::vector<std::uint8_t>& out, const Huffman& lengths, const Huffman& distances) {
    for (;;) {
        const int symbol = Decode(in, lengths);
        if (symbol < 256) {
            out.push_back(static_cast<std::uint8_t>(symbol));
        } else if (symbol == 256) {
            return;
        } else {
            const std::size_t l = static_cast<std::size_t>(symbol - 257);
            if (l >= kLengthBase.size()) throw Damaged{};
            const std::size_t length = static_cast<std::size_t>(kLengthBase[l]) + in.Bits(kLengthExtra[l]);
            const std::size_t d = static_cast<std::size_t>(Decode(in, distances));
            // A dynamic block can declare up to 32 distance codes, but only 30 have a base.
            if (d >= kDistanceBase.size()) throw Damaged{};
            const std::size_t distance = static_cast<std::size_t>(kDistanceBase[d]) + in.Bits(kDistanceExtra[d]);
            // A match cannot start before the first output byte; without this the index below
            // would wrap.
            if (distance > out.size()) throw Damaged{};
            // Copies byte by byte because a match may overlap its own output: distance 1 with
            // length 5 repeats the last byte five times. As out grows, the same distance moves
            // forward through the source.
            for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
        }
    }
}

void FixedBlock(BitReader& in, std::vector<std::uint8_t>& out) {
    std::array<short, 288> lengths{};
    for (std::size_t i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    Huffman literal;
    Build(literal, lengths.data(), 288);
    std::array<short, 30> distanceLengths{};
    distanceLengths.fill(5);
    Huffman distance;
    Build(distance, distanceLengths.data(), 30);
    Codes(in, out, literal, distance);
}

// The tables are themselves compressed: a small code for code lengths comes first, and with it the
// lengths of the literal and distance codes are read as one list.
void DynamicBlock(BitReader& in, std::vector<std::uint8_t>& out) {
    constexpr std::array<std::size_t, 19> kOrder{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const int literalCount = static_cast<int>(in.Bits(5)) + 257;
    const int distanceCount = static_cast<int>(in.Bits(5)) + 1;
    const int codeCount = static_cast<int>(in.Bits(4)) + 4;
    // Room for the largest counts the header can state, 288 literal and 32 distance codes. Lengths
    // not sent for the small code stay 0, meaning unused.
    std::array<short, 320> lengths{};
    for (int i = 0; i < codeCount; ++i) lengths[kOrder[static_cast<std::size_t>(i)]] = static_cast<short>(in.Bits(3));
    Huffman lengthCode;
    // Build copies what it needs, so the loop below can reuse lengths from the start; it writes at
    // least 258 entries and so replaces all 19.
    Build(lengthCode, lengths.data(), 19);
    int index = 0;
    while (index < literalCount + distanceCount) {
        int symbol = Decode(in, lengthCode);
        if (symbol < 16) {
            lengths[static_cast<std::size_t>(index++)] = static_cast<short>(symbol);
            continue;
        }
        // Symbol 16 repeats the previous length, 17 and 18 write runs of zeros. A run may cross
        // from the literal lengths into the distance lengths.
        short repeated = 0;
        int times = 0;
        if (symbol == 16) {
            if (index == 0) throw Damaged{};
            repeated = lengths[static_cast<std::size_t>(index - 1)];
            times = 3 + static_cast<int>(in.Bits(2));
        } else if (symbol == 17) {
            times = 3 + static_cast<int>(in.Bits(3));
        } else {
            times = 11 + static_cast<int>(in.Bits(7));
        }
        if (index + times > literalCount + distanceCount) throw Damaged{};
        while (times-- > 0) lengths[static_cast<std::size_t>(index++)] = repeated;
    }
    Huffman literal;
    Build(literal, lengths.data(), literalCount);
    Huffman distance;
    Build(distance, lengths.data() + literalCount, distanceCount);
    Codes(in, out, literal, distance);
}

// The zlib stream of the IDAT chunks; the checksum is not checked.
std::vector<std::uint8_t> Inflate(std::string_view stream) {
    if (stream.size() < 2) throw Damaged{};
    // Skips the two-byte zlib header; the deflate blocks start right after it.
    BitReader in(stream.substr(2));
    std::vector<std::uint8_t> out;
    bool last = false;
    while (!last) {
        last = in.Bits(1) == 1;
        const unsigned type = in.Bits(2);
        if (type == 0) {
            // A stored block starts on a byte boundary: a little-endian length, two bytes holding
            // its complement, which are stepped over, then the bytes themselves.
            in.AlignToByte();
            const unsigned length = in.Byte() | static_cast<unsigned>(in.Byte()) << 8;
            in.Byte();
            in.Byte();
            for (unsigned i = 0; i < length; ++i) out.push_back(in.Byte());
        } else if (type == 1) {
            FixedBlock(in, out);
        } else if (type == 2) {
            DynamicBlock(in, out);
        } else {
            throw Damaged{};
        }
    }
    return out;
}

// The caller makes sure that four bytes stand at that place. 00 00 01 2C gives 300.
std::uint32_t BigEndian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Picks the neighbour (left, above, above left) closest to a + b - c; ties go to a, then b, as the
// encoder does. For 50, 60, 58 the estimate is 52 and the result 50.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

std::optional<PngPicture> ReadPng(const std::string& bytes) {
    const std::string_view data = bytes;
    // 33 bytes are the signature (8) and a whole IHDR chunk (25), so the fixed offsets below are
    // in range.
    if (data.size() < 33 || data.substr(0, 8) != "\x89PNG\r\n\x1a\n" || data.substr(12, 4) != "IHDR")
        return std::nullopt;
    PngPicture picture;
    picture.width = static_cast<int>(BigEndian(data, 16));
    picture.height = static_cast<int>(BigEndian(data, 20));
    const int depth = static_cast<unsigned char>(data[24]);
    const int colour = static_cast<unsigned char>(data[25]);
    const int interlace = static_cast<unsigned char>(data[28]);
    // A size of 2^31 or more has turned negative in the cast to int and is refused here too.
    if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0 || picture.width <= 0 || picture.height <= 0) {
        return std::nullopt;
    }
    const std::size_t channels = colour == 6 ? 4 : 3;
    std::string stream;
    // Each chunk is a length, a type, the data and a CRC, 12 bytes besides the data. The encoder
    // may split the zlib stream anywhere, so the pieces are joined before inflating.
    for (std::size_t at = 8; at + 8 <= data.size();) {
        const std::size_t length = BigEndian(data, at);
        if (at + 12 + length > data.size()) return std::nullopt;
        if (data.substr(at + 4, 4) == "IDAT") stream.append(data.substr(at + 8, length));
        if (data.substr(at + 4, 4) == "IEND") break;
        at += 12 + length;
    }
    std::vector<std::uint8_t> raw;
    try {
        raw = Inflate(stream);
    } catch (const Damaged&) {
        return std::nullopt;
    }
    const std::size_t width = static_cast<std::size_t>(picture.width);
    const std::size_t height = static_cast<std::size_t>(picture.height);
    const std::size_t stride = width * channels;
    // Each row has one filter byte before its pixels. Checking before the row buffers are made
    // also keeps a huge size in the header from allocating memory the data does not back.
    if (raw.size() < height * (stride + 1)) return std::nullopt;
    std::vector<std::uint8_t> previous(stride, 0), row(stride, 0);
    picture.rgb.reserve(width * height * 3);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* line = raw.data() + y * (stride + 1);
        const int filter = line[0];
        for (std::size_t x = 0; x < stride; ++x) {
            // The left neighbour is the same channel one pixel back, not the byte before. Outside
            // the picture neighbours count as 0, which is also why previous starts as zeros.
            const int a = x >= channels ? row[x - channels] : 0;
            const int b = previous[x];
            const int c = x >= channels ? previous[x - channels] : 0;
            const int predictor = filter == 0   ? 0
                                  : filter == 1 ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                                : Paeth(a, b, c);
            if (filter > 4) return std::nullopt;
            // The sum wraps at 256, as the filters require: 250 with predictor 10 gives 4.
            row[x] = static_cast<std::uint8_t>(line[1 + x] + predictor);
        }
        for (std::size_t x = 0; x < width; ++x) {
            for (std::size_t k = 0; k < 3; ++k) picture.rgb.push_back(row[x * channels + k]);
        }
        // The finished row, alpha included, becomes the one above; row then holds old bytes, each
        // overwritten before it is read.
        previous.swap(row);
    }
    return picture;
}

// Looks at the header alone, so it also answers for colour types and depths that ReadPng refuses.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) {
        return {0, 0};
    }
    auto at = [&](std::size_t offset) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
        return value;
    };
    return {at(16), at(20)};
}

}  // namespace kestrin::test
