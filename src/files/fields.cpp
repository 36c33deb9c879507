// The field reader: a channel's 512-byte buffer read a run of ordinary
// bytes at a time by the field rules, one host read per buffer. A field
// stays where the buffer holds it, a view, unless it comes in pieces or
// crosses the end of the buffer; then only as much of it is gathered as
// the reader keeps. A step that reads across the end of the buffer keeps
// where it began, so that a read of the file that fails sends it back
// there whole.
#include "files/channel.h"

// Bytes are compared sixteen at a time where the processor has SSE2, unless
// the build asks for the one-at-a-time path alone (TOSSTIME_SIMD off).
#if defined(__SSE2__) && !defined(TOSSTIME_NO_BYTE_BLOCKS)
#define TOSSTIME_BYTE_BLOCKS 1
#include <emmintrin.h>
#else
#define TOSSTIME_BYTE_BLOCKS 0
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "console/steps.h"

namespace tt {

namespace {

void mapStops(FileChannel& ch);

// The buffer is used up: one read of the file. False at the end of the file.
// A read that fails leaves the step to begin again where it began.
[[gnu::noinline]] bool refill(FileChannel& ch) {
    // An input that never ends, or one endless field, must still let the
    // operator break in: the check between steps also comes once a block.
    stepBoundary();
    std::size_t got = 0;
    HostStatus status = hostRead(ch.file, ch.buffer, channelBufferSize, got);
    if (status != HostStatus::Ok) {
        ch.readAgain = true;
        ch.fill = 0;
        ch.position = 0;
        raise(transferFailure(status));
    }
    if (got == 0) {
        ch.moreData = false;
        ch.fileEndRead = true;
        return false;
    }
    ch.blockAt += ch.fill;
    ch.fill = static_cast<std::uint16_t>(got);
    ch.position = 0;
    mapStops(ch);
    // Once a CR has come the line ends are as they should be: no more looks.
    if (!ch.sawCarriageReturn) {
        ch.sawCarriageReturn = std::memchr(ch.buffer, '\r', got) != nullptr;
        ch.sawLineFeed = ch.sawLineFeed || std::memchr(ch.buffer, '\n', got) != nullptr;
    }
    return true;
}

// The block the failed step began in, read anew, and the position put back
// where the step began: the field in progress is read again from its first
// byte, and the blocks that follow are those of a reading that never
// failed. A file that cannot be read from a place of its own choosing (a
// pipe) cannot go back: its failure stays.
[[gnu::noinline]] void readStepAgain(FileChannel& ch) {
    if (hostIsDevice(ch.file)) raise(FailureCode::DeviceIOError);
    HostStatus status = hostSeek(ch.file, ch.stepBlockAt);
    std::size_t got = 0;
    if (status == HostStatus::Ok) status = hostRead(ch.file, ch.buffer, channelBufferSize, got);
    if (status != HostStatus::Ok) raise(transferFailure(status));
    ch.readAgain = false;
    ch.blockAt = ch.stepBlockAt;
    ch.fill = static_cast<std::uint16_t>(got);
    mapStops(ch);
    // A file cut short meanwhile is read on from its new end.
    ch.position = std::min<std::uint16_t>(ch.stepPosition, ch.fill);
}

// A step that may read the file begins here: a failed one first goes back
// to where it began, then where this one begins is kept. The quick reading
// of a field that lies whole in the buffer never reads the file and keeps
// nothing.
inline void beginReadStep(FileChannel& ch) {
    if (ch.readAgain) readStepAgain(ch);
    ch.stepBlockAt = ch.blockAt;
    ch.stepPosition = ch.position;
}

// The next readable byte, or endOfData. A 1Ah ends the data: it stays unread.
inline int nextByte(FileChannel& ch) {
    if (!ch.moreData) return endOfData;
    if (ch.position == ch.fill && !refill(ch)) return endOfData;
    unsigned char byte = ch.buffer[ch.position++];
    if (byte == eofByte) {
        --ch.position;
        ch.moreData = false;
        return endOfData;
    }
    return byte;
}

// Leaves the byte just taken for the next read.
inline void giveBack(FileChannel& ch) {
    --ch.position;
}

// The bytes that end a run of bytes a field takes over as they are, as a
// list (for the comparisons of a block at a time) and as a table.
template <std::size_t N>
struct StopBytes {
    std::array<unsigned char, N> list;
    std::array<bool, 256> member;
};

template <std::size_t N>
constexpr StopBytes<N> stopBytes(std::array<unsigned char, N> list) {
    StopBytes<N> stops{list, {}};
    for (unsigned char byte : list) stops.member[byte] = true;
    return stops;
}

// In a plain field: its delimiters, the LF and NUL it drops, the end mark.
constexpr auto plainStops = stopBytes<5>({',', '\r', '\n', '\0', eofByte});
// In a quoted field: the closing quote, the NUL it drops, the end mark.
constexpr auto quotedStops = stopBytes<3>({'"', '\0', eofByte});

#if TOSSTIME_BYTE_BLOCKS
// The stops below 32 are control codes, and few other control codes come in
// a log: a block is first tested for any byte up to the highest of them and
// for the stops from 32 on, and only a byte found so is looked up.
template <const auto& stops>
constexpr unsigned char highestControlStop() {
    unsigned char highest = 0;
    for (unsigned char stop : stops.list) {
        if (stop < 32 && stop > highest) highest = stop;
    }
    return highest;
}

// The lanes of the sixteen bytes that may hold a stop, as a bit mask: every
// stop's lane is among them. One comparison per printable stop, unfolded
// over the list: written as a loop over the same constants it measured
// about 2% slower on a whole scan.
template <const auto& stops, std::size_t... I>
inline unsigned candidateMask(__m128i bytes, std::index_sequence<I...>) {
    const __m128i highest = _mm_set1_epi8(static_cast<char>(highestControlStop<stops>()));
    // A byte is at most `highest` when the smaller of the two is itself.
    __m128i hits = _mm_cmpeq_epi8(_mm_min_epu8(bytes, highest), bytes);
    ((hits = stops.list[I] >= 32
                 ? _mm_or_si128(
                       hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(stops.list[I]))))
                 : hits),
     ...);
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The first byte from `from` on that is one of `stops`, or `end`. Sixteen
// bytes are compared at a time where the processor allows it: this is the
// inner loop of every log scan. The last few bytes before `end` are compared
// as the sixteen that end there, the lanes before `from` left out, when as
// many lie from `begin` on; in a build without the block comparisons, and
// in a buffer that holds fewer, they go one at a time.
template <const auto& stops>
inline const unsigned char* runEnd(const unsigned char* from, const unsigned char* end,
                                   [[maybe_unused]] const unsigned char* begin) {
#if TOSSTIME_BYTE_BLOCKS
    constexpr auto lanes = std::make_index_sequence<std::size(stops.list)>{};
    while (end - from >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        for (unsigned mask = candidateMask<stops>(bytes, lanes); mask != 0; mask &= mask - 1) {
            const unsigned char* candidate = from + __builtin_ctz(mask);
            if (stops.member[*candidate]) return candidate;
        }
        from += 16;
    }
    if (from < end && end - begin >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
        for (unsigned mask = candidateMask<stops>(bytes, lanes) >> (16 - (end - from)); mask != 0;
             mask &= mask - 1) {
            const unsigned char* candidate = from + __builtin_ctz(mask);
            if (stops.member[*candidate]) return candidate;
        }
        return end;
    }
#endif
    while (from < end && !stops.member[*from]) ++from;
    return from;
}

// The bytes of a freshly read block that may end a plain field's run, as
// the channel's map of its buffer: a bit per byte, set for every byte that
// runEnd would look up (a log holds few control codes but its line ends).
// Found sixteen at a time once a block, with no comparison waiting on
// another; a field's end is then the next bit set after its start whose
// byte is a stop, so that the end of one field no longer holds up the
// search for the next. Builds without the block comparisons search each
// run as it comes.
#if TOSSTIME_BYTE_BLOCKS
void mapStops(FileChannel& ch) {
    constexpr auto lanes = std::make_index_sequence<std::size(plainStops.list)>{};
    for (std::size_t word = 0; word < std::size(ch.stopMap); ++word) {
        std::uint64_t bits = 0;
        for (std::size_t part = 0; part < 4; ++part) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(ch.buffer + word * 64 + part * 16));
            bits |= std::uint64_t{candidateMask<plainStops>(bytes, lanes)} << (part * 16);
        }
        ch.stopMap[word] = bits;
    }
}

// The map read on from one field to the next, for the fields a call passes
// over: the bits not yet passed of one word of the map, kept from field to
// field. A field's end is the lowest bit left whose byte is a stop, so the
// search for it waits on the field before only for the one or two bits its
// end cleared, not for the map to be read again where that field ended.
// The searches go forward, each from further on than the last; a bit left
// behind them (a tab passed as a blank, an empty field's comma) is passed
// over when the next search comes to it.
struct StopCursor {
    const FileChannel& ch;
    std::size_t base;    // where the word in `bits` begins in the buffer, a multiple of 64
    std::uint64_t bits;  // its bits from where the cursor stands on

    StopCursor(const FileChannel& channel, const unsigned char* from)
        : ch(channel), base(static_cast<std::size_t>(from - channel.buffer) / 64 * 64), bits(0) {
        const auto at = static_cast<std::size_t>(from - ch.buffer);
        if (at < channelBufferSize) bits = ch.stopMap[at / 64] & (~std::uint64_t{0} << (at % 64));
    }

    // The first stop from `from` on, or `end`.
    const unsigned char* runEnd(const unsigned char* from, const unsigned char* end) {
        const auto first = static_cast<std::size_t>(from - ch.buffer);
        const auto last = static_cast<std::size_t>(end - ch.buffer);
        for (;;) {
            for (; bits != 0; bits &= bits - 1) {
                const std::size_t stop = base + static_cast<std::size_t>(__builtin_ctzll(bits));
                if (stop >= last) return end;
                if (stop >= first && plainStops.member[ch.buffer[stop]]) return ch.buffer + stop;
            }
            base += 64;
            if (base >= last) return end;
            bits = ch.stopMap[base / 64];
        }
    }

    // The stop runEnd last found is passed, its bit the lowest left; so is
    // the LF after a CR (`withLineFeed`), whose bit comes next when it lies
    // in the same word, and is left for the next search otherwise.
    void passStop(bool withLineFeed) {
        bits &= bits - 1;
        if (withLineFeed) bits &= bits - 1;
    }
};
#else
void mapStops(FileChannel&) {}

// Without the map each run is searched as it comes.
struct StopCursor {
    const FileChannel& ch;
    StopCursor(const FileChannel& channel, const unsigned char*) : ch(channel) {}
    const unsigned char* runEnd(const unsigned char* from, const unsigned char* end) {
        return ::tt::runEnd<plainStops>(from, end, ch.buffer);
    }
    void passStop(bool) {}
};
#endif

// The first byte from `from` on that ends a plain field's run, or `end`:
// runEnd<plainStops>, by the channel's map where the build has one.
inline const unsigned char* plainRunEnd(const FileChannel& ch, const unsigned char* from,
                                        const unsigned char* end) {
    return StopCursor(ch, from).runEnd(from, end);
}

// The end of the run of NUL bytes that starts at `from`: a log padded with
// NULs (a crash, a preallocated file) is passed over a block at a time.
inline const unsigned char* nulRunEnd(const unsigned char* from, const unsigned char* end) {
#if TOSSTIME_BYTE_BLOCKS
    while (end - from >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
        if (mask != 0xFFFF) return from + __builtin_ctz(~static_cast<unsigned>(mask));
        from += 16;
    }
#endif
    while (from < end && *from == 0) ++from;
    return from;
}

// The text of one field as its runs come in from the buffer, trimmed as they
// come. While the text lies in one run it stays where it is, a view into the
// buffer; it is gathered apart, into the channel's own text, only when a
// second run joins it or the buffer is about to be refilled, and then only
// as far as its first `most` characters. How long the text is (`size`) and
// where its last character other than a blank stands (`kept`) are counted
// also beyond what is gathered, so that a field cut short is trimmed as the
// whole field would be.
struct FieldText {
    enum class Part : std::uint8_t {
        Leading,   // blanks and tabs before the text: passed over
        Plain,     // the text; its trailing blanks go
        Quoted,    // it began with a quote: the text runs to the next quote
        Closed,    // that quote came: the rest of the field is not text
        Verbatim,  // a quoted field: every byte to the closing quote, untrimmed
    };
    Part part;
    std::size_t most;
    std::string& gathered;
    const char* view = nullptr;  // where the text lies while it is one run
    bool apart = false;          // the text is in `gathered`
    std::size_t size = 0;
    std::size_t kept = 0;
};

void holdApart(FieldText& text) {
    if (text.apart) return;
    text.apart = true;
    if (text.size == 0) {
        text.gathered.clear();
    } else {
        text.gathered.assign(text.view, std::min(text.size, text.most));
    }
}

void keep(FieldText& text, const char* from, const char* to) {
    const auto n = static_cast<std::size_t>(to - from);
    if (text.size == 0 && !text.apart) {
        text.view = from;
    } else {
        holdApart(text);
        if (text.gathered.size() < text.most) {
            text.gathered.append(from, std::min(n, text.most - text.gathered.size()));
        }
    }
    text.size += n;
}

// One run of the field's bytes, none of them a delimiter or a dropped byte.
void take(FieldText& text, const unsigned char* runFrom, const unsigned char* runTo) {
    const char* from = reinterpret_cast<const char*>(runFrom);
    const char* to = reinterpret_cast<const char*>(runTo);
    if (text.part == FieldText::Part::Leading) {
        while (from < to && (*from == ' ' || *from == '\t')) ++from;
        if (from == to) return;
        if (*from == '"') {
            text.part = FieldText::Part::Quoted;
            ++from;
        } else {
            text.part = FieldText::Part::Plain;
        }
    }
    if (text.part == FieldText::Part::Closed) return;
    bool closes = false;
    if (text.part == FieldText::Part::Quoted) {
        if (const void* quote = std::memchr(from, '"', static_cast<std::size_t>(to - from))) {
            to = static_cast<const char*>(quote);
            closes = true;
        }
    }
    const std::size_t before = text.size;
    if (from < to) keep(text, from, to);
    if (closes || text.part == FieldText::Part::Verbatim) {
        text.kept = text.size;
    } else {
        const char* last = to;
        while (last > from && last[-1] == ' ') --last;
        if (last > from) text.kept = before + static_cast<std::size_t>(last - from);
    }
    if (closes) text.part = FieldText::Part::Closed;
}

std::string_view finished(const FieldText& text) {
    const std::size_t length = std::min(text.kept, text.most);
    return {text.apart ? text.gathered.data() : text.view, length};
}

// True when a byte lies at the position, refilling the buffer first when
// it is used up (the text is then gathered apart before the buffer changes).
inline bool bytesAhead(FileChannel& ch, FieldText& text) {
    if (!ch.moreData) return false;
    if (ch.position < ch.fill) return true;
    holdApart(text);
    return refill(ch);
}

// The CR that ended a field is consumed; an LF right after it goes with it.
inline void takeLineEnd(FileChannel& ch, FieldText& text) {
    if (ch.position == ch.fill) holdApart(text);
    int byte = nextByte(ch);
    if (byte != '\n' && byte != endOfData) giveBack(ch);
}

// A plain field from its first byte on, at the position.
void plainField(FileChannel& ch, FieldText& text) {
    bool afterDroppedLf = false;
    while (bytesAhead(ch, text)) {
        const unsigned char* at = ch.buffer + ch.position;
        const unsigned char* end = ch.buffer + ch.fill;
        const unsigned char* stop = plainRunEnd(ch, at, end);
        if (stop > at) {
            take(text, at, stop);
            afterDroppedLf = false;
        }
        ch.position = static_cast<std::uint16_t>(stop - ch.buffer);
        if (stop == end) continue;
        switch (*stop) {
            case ',':
                ++ch.position;
                return;
            case '\r':
                ++ch.position;
                // An LF CR pair does not end the field: both are dropped.
                if (afterDroppedLf) {
                    afterDroppedLf = false;
                    continue;
                }
                takeLineEnd(ch, text);
                return;
            case '\n':
                ++ch.position;
                afterDroppedLf = true;
                continue;
            case '\0':
                ch.position = static_cast<std::uint16_t>(nulRunEnd(stop, end) - ch.buffer);
                afterDroppedLf = false;
                continue;
            default:  // the end mark, which stays unread
                ch.moreData = false;
                return;
        }
    }
}

// A quoted field after its opening quote.
void quotedField(FileChannel& ch, FieldText& text) {
    for (;;) {
        if (!bytesAhead(ch, text)) return;
        const unsigned char* at = ch.buffer + ch.position;
        const unsigned char* end = ch.buffer + ch.fill;
        const unsigned char* stop = runEnd<quotedStops>(at, end, ch.buffer);
        if (stop > at) take(text, at, stop);
        ch.position = static_cast<std::uint16_t>(stop - ch.buffer);
        if (stop == end) continue;
        if (*stop == '"') {
            ++ch.position;
            break;
        }
        if (*stop == eofByte) {
            ch.moreData = false;
            return;
        }
        ch.position = static_cast<std::uint16_t>(nulRunEnd(stop, end) - ch.buffer);
    }
    int byte;
    do {
        if (ch.moreData && ch.position == ch.fill) holdApart(text);
        byte = nextByte(ch);
    } while (byte == ' ');
    if (byte == '\r') {
        takeLineEnd(ch, text);
    } else if (byte != ',' && byte != endOfData) {
        giveBack(ch);
    }
}

// The bytes a field can begin with and be read at once: no blank or tab to
// pass over, no opening quote, not a byte that ends or is dropped from it.
constexpr auto plainStarts = [] {
    std::array<bool, 256> starts{};
    for (bool& start : starts) start = true;
    for (unsigned char byte : plainStops.list) starts[byte] = false;
    for (unsigned char byte : {' ', '\t', '"'}) starts[byte] = false;
    return starts;
}();

// Where the next field begins when the byte at `stop` ends this one within
// the buffer: after a comma, or after a CR and the LF that goes with it (the
// byte after the CR must be here to tell). Null for any other byte, and for
// a CR whose next byte is not yet read or is the end mark.
inline const unsigned char* afterDelimiter(const unsigned char* stop, const unsigned char* end) {
    const unsigned char* next = stop + 1;
    if (*stop == ',') return next;
    if (*stop != '\r' || next == end || *next == eofByte) return nullptr;
    return *next == '\n' ? next + 1 : next;
}

// Where the trailing blanks of the bytes from `from` to `to` begin.
inline const unsigned char* withoutTrailingBlanks(const unsigned char* from,
                                                  const unsigned char* to) {
    while (to > from && to[-1] == ' ') --to;
    return to;
}

// Most fields of a log lie whole in the buffer, a comma or a CR and the
// byte after it included: such a field is its run of bytes, its trailing
// blanks cut, with the comma or the line end passed over. False, and the
// channel as it was, for every other field.
inline bool fieldInBuffer(FileChannel& ch, std::size_t most, std::string_view& field) {
    const unsigned char* at = ch.buffer + ch.position;
    const unsigned char* end = ch.buffer + ch.fill;
    if (!ch.moreData || at == end) return false;
    if (!plainStarts[*at]) {
        // An empty field ends at its first byte, and has nothing to trim: a
        // log of separators has one every byte and a half.
        const unsigned char* next = afterDelimiter(at, end);
        if (next == nullptr) return false;
        ch.position = static_cast<std::uint16_t>(next - ch.buffer);
        field = {reinterpret_cast<const char*>(at), 0};
        return true;
    }
    const unsigned char* stop = plainRunEnd(ch, at, end);
    if (stop == end) return false;
    const unsigned char* next = afterDelimiter(stop, end);
    if (next == nullptr) return false;
    // Its first byte is not a blank: the trimming stops there.
    const unsigned char* last = withoutTrailingBlanks(at, stop);
    ch.position = static_cast<std::uint16_t>(next - ch.buffer);
    field = {reinterpret_cast<const char*>(at),
             std::min(static_cast<std::size_t>(last - at), most)};
    return true;
}

// A plain field that begins at the position and runs on past the end of the
// buffer, no byte in that part ending it or dropped from it: the field's
// kept start is held apart in `across`, the buffer is refilled and the
// field's end found in the next block. A comma, or a CR with the LF after
// it, ends most such fields there; anything else, and a field longer than
// the block, is read on by the rules in full from where this got to, with
// the text held so far. False, the channel as it was, for every other field
// and for a field kept longer than `across` holds.
bool fieldAcrossBlocks(FileChannel& ch, std::size_t most, std::string_view& field) {
    const unsigned char* at = ch.buffer + ch.position;
    const unsigned char* end = ch.buffer + ch.fill;
    if (!ch.moreData || at == end || !plainStarts[*at] || most > sizeof ch.across) return false;
    if (plainRunEnd(ch, at, end) != end) return false;
    // Its first byte is not a blank: something is kept whatever follows.
    std::size_t size = static_cast<std::size_t>(end - at);
    std::size_t kept = static_cast<std::size_t>(withoutTrailingBlanks(at, end) - at);
    const std::size_t held = std::min(size, most);
    std::memcpy(ch.across, at, held);
    ch.position = ch.fill;
    if (!refill(ch)) {
        // The data end with the field.
        field = {ch.across, std::min(kept, most)};
        return true;
    }
    const unsigned char* from = ch.buffer;
    end = ch.buffer + ch.fill;
    const unsigned char* stop = plainRunEnd(ch, from, end);
    const unsigned char* next = stop == end ? nullptr : afterDelimiter(stop, end);
    if (next == nullptr) {
        FieldText text{FieldText::Part::Plain, most, ch.gathered};
        text.apart = true;
        text.gathered.assign(ch.across, held);
        text.size = size;
        text.kept = kept;
        plainField(ch, text);
        field = finished(text);
        return true;
    }
    const unsigned char* last = withoutTrailingBlanks(from, stop);
    if (last > from) kept = size + static_cast<std::size_t>(last - from);
    if (held < most) {
        std::memcpy(ch.across + held, from,
                    std::min(static_cast<std::size_t>(stop - from), most - held));
    }
    ch.position = static_cast<std::uint16_t>(next - ch.buffer);
    field = {ch.across, std::min(kept, most)};
    return true;
}

// The next field, kept as far as its first `most` characters, by the rules
// in full. Apart from the quick reading, which then stays small enough to be
// called without saving the registers this one needs.
[[gnu::noinline]] std::string_view nextField(FileChannel& ch, std::size_t most) {
    beginReadStep(ch);
    if (std::string_view field; fieldAcrossBlocks(ch, most, field)) return field;
    int byte;
    do {
        byte = nextByte(ch);
    } while (byte == ' ');
    if (byte == endOfData) raise(FailureCode::InputPastEnd);
    if (byte == '"') {
        FieldText text{FieldText::Part::Verbatim, most, ch.gathered};
        quotedField(ch, text);
        return finished(text);
    }
    giveBack(ch);
    FieldText text{FieldText::Part::Leading, most, ch.gathered};
    plainField(ch, text);
    return finished(text);
}

// Blanks passed over up to the next byte that is not one; true when that is
// the end of the data.
[[gnu::noinline]] bool onlyBlanksAhead(FileChannel& ch) {
    beginReadStep(ch);
    int byte;
    do {
        byte = nextByte(ch);
    } while (byte == ' ');
    if (byte == endOfData) return true;
    giveBack(ch);
    return false;
}

}  // namespace

std::string_view readChannelField(FileChannel& ch, std::size_t most) {
    if (std::string_view field; fieldInBuffer(ch, most, field)) return field;
    return nextField(ch, most);
}

WantedField readWantedChannelField(FileChannel& ch, const FieldStarts& wanted, std::size_t most) {
    WantedField result;
    if (!ch.moreData) return result;
    // Every field passed over or read stands for two steps, its end test
    // and its read: the boundaries of both are counted, and the field before
    // which the count would run out is left for the steps, so that the look
    // at the keyboard comes where it would have come.
    const int fields = boundariesBeforeLook / 2;
    const unsigned char* at = ch.buffer + ch.position;
    const unsigned char* const end = ch.buffer + ch.fill;
    int passed = 0;
    StopCursor stops(ch, at);
    // The position stays in a register from field to field: a log of short
    // fields goes by at a few instructions a field.
    while (passed < fields && signalRaised.load(std::memory_order_relaxed) == 0) {
        // The blanks and tabs that lead the field are passed over by its end
        // test and its read alike.
        const unsigned char* first = at;
        while (first < end && (*first == ' ' || *first == '\t')) ++first;
        if (first == end) break;
        const unsigned char* stop = first;
        const unsigned char* next;
        bool taken = false;
        if (*first != ',' && *first != '\r') {
            // Quoted, or begun by a byte that is dropped or ends the data:
            // read by the rules.
            if (!plainStarts[*first]) break;
            taken = wanted[*first];
            stop = stops.runEnd(first + 1, end);
            if (stop == end) break;
            // A dropped LF or NUL, the end mark, or a CR whose next byte is
            // not here: read by the rules.
            next = afterDelimiter(stop, end);
            if (next == nullptr) break;
            stops.passStop(next - stop == 2);
        } else {
            next = afterDelimiter(stop, end);
            if (next == nullptr) break;
        }
        at = next;
        ++passed;
        if (taken) {
            // Its first byte is not a blank: the trimming stops there.
            const unsigned char* last = withoutTrailingBlanks(first, stop);
            result.taken = true;
            result.text = {reinterpret_cast<const char*>(first),
                           std::min(static_cast<std::size_t>(last - first), most)};
            break;
        }
    }
    ch.position = static_cast<std::uint16_t>(at - ch.buffer);
    boundariesBeforeLook -= 2 * passed;
    result.passed = static_cast<std::size_t>(passed - (result.taken ? 1 : 0));
    return result;
}

bool channelAtEnd(FileChannel& ch) {
    if (!ch.moreData) return true;
    beginReadStep(ch);
    if (nextByte(ch) == endOfData) return true;
    giveBack(ch);
    return false;
}

bool channelAtEndOfFields(FileChannel& ch) {
    // Most often the next byte is here and begins a field.
    if (ch.moreData && ch.position < ch.fill) {
        const unsigned char next = ch.buffer[ch.position];
        if (next != ' ' && next != eofByte) return false;
    }
    return onlyBlanksAhead(ch);
}

}  // namespace tt
