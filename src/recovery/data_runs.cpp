/*
 * Walks the attributes of one in-memory NTFS file record to locate a data attribute, then turns a
 * non-resident attribute's packed run list into cluster runs. A finder goes first: its result
 * tells resident from non-resident data, and the offset it yields is what the run decoder takes.
 * Nothing is kept between calls, and the record is only read. Offsets and lengths come from the
 * disk, so they are checked against the record's end before they are followed.
 */
#include "recovery/data_runs.h"

#include "model/name_text.h"
#include "volume/le_bytes.h"

namespace vesker {

namespace {

// The low 32 bits of a little-endian field of len bytes (len 0 gives 0).
uint32_t FieldLow32(const uint8_t* p, unsigned len)
{
    uint32_t v = 0;
    for (unsigned k = 0; k < len && k < 4; ++k)
        v |= uint32_t {p[k]} << (8 * k);
    return v;
}

// The field as a signed number taken modulo 2^32: sign from the top bit of its last byte.
uint32_t SignedFieldLow32(const uint8_t* p, unsigned len)
{
    uint32_t v = FieldLow32(p, len);
    // Fields of 4 bytes or more already hold their value modulo 2^32, and a shift by 32 would be
    // undefined. One byte 0xF0 becomes 0xFFFFFFF0, which adds as -16.
    if (len > 0 && len < 4 && (p[len - 1] & 0x80))
        v |= ~uint32_t {0} << (8 * len);
    return v;
}

// A record's length as the walks take it: 1,024 bytes up to 4,096.
uint32_t RecordLength(uint32_t recordLength)
{
    return recordLength < kFileRecordBytes      ? kFileRecordBytes
        : recordLength > kMaxFileRecordBytes ? kMaxFileRecordBytes
                                             : recordLength;
}

} // namespace

int FindUnnamedData(const uint8_t* record, uint32_t* attributeOffset, uint32_t recordLength)
{
    const uint32_t end = RecordLength(recordLength);
    uint32_t off = Le16(record + 0x14);
    if (off >= end - 1)
        return kDataNotFound;
    for (;;) {
        // Type, length, non-resident flag and name length must lie inside the record.
        if (off + 10 > end)
            return kDataNotFound;
        const uint8_t* a = record + off;
        const uint32_t type = Le32(a);
        if (type == 0 || type == 0xFFFFFFFFu)
            return kDataNotFound;
        if (type == 0x80 && a[9] == 0) {
            *attributeOffset = off;
            if (a[8] == 0)
                return kDataResident;
            if (a[8] == 1)
                return kDataNonResident;
            return kDataNotFound;
        }
        const uint32_t len = Le32(a + 4);
        if (len == 0)
            return kDataNotFound;
        // Bounding len by the record size also keeps the 32-bit sum off + len from wrapping back
        // to a lower offset.
        if (type == 0x80 ? len > end - 1 : len >= end - 1)
            return kDataNotFound;
        off += len;
        if (off >= end - 1)
            return kDataNotFound;
    }
}

int FindDataStream(const uint8_t* record, const std::string& stream, uint32_t* attributeOffset,
                   uint32_t recordLength)
{
    if (stream.empty())
        return FindUnnamedData(record, attributeOffset, recordLength);
    const uint32_t end = RecordLength(recordLength);
    uint32_t off = Le16(record + 0x14);
    std::string name;
    while (off + 0x18 <= end) {
        const uint8_t* a = record + off;
        const uint32_t type = Le32(a);
        const uint32_t len = Le32(a + 4);
        // The loop condition keeps off below end, so end - off cannot underflow; a zero length
        // would loop forever.
        if (type == 0 || type == 0xFFFFFFFFu || len == 0 || len > end - off)
            return kDataNotFound;
        const uint32_t units = a[9];
        const uint32_t at = Le16(a + 0x0A);
        // The name must end inside its attribute, which was just shown to end inside the record.
        if (type == 0x80 && units > 0 && at + 2 * units <= len) {
            name.clear();
            AppendUtf16LeAsUtf8(a + at, units, name);
            if (name == stream) {
                *attributeOffset = off;
                return a[8] == 0 ? kDataResident : a[8] == 1 ? kDataNonResident : kDataNotFound;
            }
        }
        off += len;
    }
    return kDataNotFound;
}

int DecodeRunList(uint32_t recordLength, const uint8_t* record, uint32_t attributeOffset, std::vector<ClusterRun>& runs)
{
    runs.clear();
    const uint32_t end = recordLength < kMaxFileRecordBytes ? recordLength : kMaxFileRecordBytes;
    // Widened to 64 bits so that a huge offset cannot wrap past the check; 0x22 takes in the
    // 16-bit run list offset at 0x20.
    if (uint64_t {attributeOffset} + 0x22 > end)
        return 0;
    uint32_t pos = attributeOffset + Le16(record + attributeOffset + 0x20);
    if (pos >= end)
        return 0;
    bool haveCluster = false;
    uint32_t current = 0;
    while (pos < end) {
        const uint8_t h = record[pos];
        if (h == 0)
            break;
        const unsigned lengthBytes = h & 0x0F;
        const unsigned offsetBytes = h >> 4;
        if (uint64_t {pos} + 1 + lengthBytes + offsetBytes > end)
            break; // the run would reach past the record
        ClusterRun run;
        run.Count = FieldLow32(record + pos + 1, lengthBytes);
        if (offsetBytes == 0) {
            // current stays as it is, so the next offset counts from the last run that had
            // clusters.
            run.Sparse = true;
        } else {
            const uint8_t* field = record + pos + 1 + lengthBytes;
            // Bytes 21 18 34 56 give 0x18 clusters at 0x5634; a following 11 08 F0 gives 8
            // clusters at 0x5634 - 0x10 = 0x5624.
            current = haveCluster ? current + SignedFieldLow32(field, offsetBytes) : FieldLow32(field, offsetBytes);
            haveCluster = true;
            run.Cluster = current;
        }
        runs.push_back(run);
        pos += 1 + lengthBytes + offsetBytes;
    }
    // A list cut off early still returns 1, with the runs decoded so far.
    return 1;
}

} // namespace vesker
