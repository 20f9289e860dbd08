// libFuzzer entry point for the index of a map's devices by address,
// checked against a model.
//
// The input is a program: each operation gives one of 32 devices a new set
// of addresses (up to 24, from a pool of 256 that the first bytes choose,
// 0.0.0.0 among them, with repeats), with one of them as its own or none,
// removes a device, or empties the index. After every 16th operation
// and at the end every address of the pool must have exactly the model's
// holders, own flags, counts and devices' sets (DeviceAddressIndexModel;
// a fault of the table stays until it is looked at, and a look after each
// operation would make each input many times slower). A finding is any
// difference or a sanitizer report.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DeviceAddressIndexModel.h"
#include "FuzzSupport.h"
#include "RDeviceAddressIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("RDeviceAddressIndex_fuzz", true);
    size_t at = 0;
    auto byte = [&]() -> uint32_t { return at < size ? data[at++] : 0; };
    // The pool: a base and a stride, so that addresses run in blocks as a
    // map's do, or scatter.
    const uint32_t base = byte() << 24 | byte() << 16 | byte() << 8;
    const uint32_t stride = 1 + byte() * byte();
    std::vector<uint32_t> pool;
    for (uint32_t i = 0; i < 256; ++i) pool.push_back(i == 0 ? 0 : base + i * stride);
    RDeviceAddressIndex index;
    tqtest::DeviceAddressIndexModel model;
    // Enough to grow the table and empty it several times over; more would
    // only make each input slower.
    long ops = 0;
    const long kMaxOps = 512;
    while (at < size && ops < kMaxOps) {
        const uint32_t op = byte();
        CRouter* device = tqtest::ModelDevice(op % 32);
        switch (op >> 5) {
            case 6:
                index.Remove(device);
                model.Remove(device);
                break;
            case 7:
                if (byte() == 0) {
                    index.Clear();
                    model.Clear();
                    break;
                }
                [[fallthrough]];
            default: {
                std::vector<uint32_t> addresses;
                for (uint32_t n = byte() % 25; n > 0; --n) addresses.push_back(pool[byte()]);
                const uint32_t pick = byte();
                const uint32_t own = addresses.empty() || pick == 255 ? 0 : addresses[pick % addresses.size()];
                model.Set(device, own, addresses);
                index.Set(device, own, addresses);
                break;
            }
        }
        if (++ops % 16 == 0 && !model.Differs(index, pool).empty()) tqfuzz::Finding("the index differs from the model");
    }
    if (!model.Differs(index, pool).empty()) tqfuzz::Finding("the index differs from the model");
    return 0;
}
