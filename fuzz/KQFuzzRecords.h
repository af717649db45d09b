#pragma once

// Fuzz targets over protobuf records: the first byte picks the record kind,
// the rest is its encoding. Whatever reads as a record writes bytes that
// read back to a record writing the very same bytes.
//
//   using Kinds = KQFuzzRecordKinds<RecordA, RecordB>;
//   ... LLVMFuzzerTestOneInput: Kinds::run(data, size);
//   ... kqFuzzSeeds: return {Kinds::seed<RecordA>(*a), ...};

#include <memory>
#include <tuple>
#include <type_traits>

#include "fuzz/KQFuzzTarget.h"

template <class... Records>
struct KQFuzzRecordKinds {
    static void run(const uint8_t* data, size_t size) {
        if (size == 0) return;
        const KQData bytes(data + 1, data + size);
        const size_t pick = data[0] % sizeof...(Records);
        size_t index = 0;
        ((index++ == pick ? roundTrip<Records>(bytes) : void()), ...);
    }

    // A seed for `Record` (one of the kinds) from a record of it.
    template <class Record>
    static KQData seed(const Record& record) {
        KQData out{indexOf<Record>()};
        const KQData body = record.data();
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

private:
    template <class Record>
    static void roundTrip(const KQData& bytes) {
        auto record = Record::initWithData(bytes);
        if (!record) return;
        const KQData once = record->data();
        auto back = Record::initWithData(once);
        KQ_FUZZ_CHECK(back && back->data() == once);
        (void)record->dictionaryRepresentation();
    }

    template <class Record>
    static constexpr uint8_t indexOf() {
        uint8_t index = 0, found = 0;
        ((std::is_same_v<Record, Records> ? (found = index, ++index) : ++index), ...);
        return found;
    }
};
