#include "RStreamPlaces.h"

#include <algorithm>
#include <unordered_map>

#include "XDateTime.h"

Boolean RStreamPlaces::Admits(SInt32 taken, SInt32 held) const {
    if (taken >= itsMost || held >= itsPerHolder) return FALSE;
    // The reserve is for newcomers only.
    return held == 0 || taken < itsMost - GetReserve();
}

RStreamPlaces::Verdict RStreamPlaces::Place(const std::vector<Client>& others, UInt32 address, Boolean known,
                                            Boolean marked) const {
    const UInt32 block = BlockOf(address);
    SInt32 taken = 0, strangers = 0;
    std::unordered_map<UInt32, SInt32> byAddress, byBlock;
    for (const Client& c : others) {
        taken++;
        if (!c.known) strangers++;
        byAddress[c.address]++;
        byBlock[BlockOf(c.address)]++;
    }
    const SInt32 heldByAddress = byAddress.count(address) ? byAddress[address] : 0;
    const SInt32 heldByBlock = byBlock.count(block) ? byBlock[block] : 0;
    Verdict verdict;
    if (heldByAddress >= itsPerHolder) return verdict;

    // A stranger counts among the strangers, who leave the kept places free.
    const SInt32 limit = known ? itsMost : itsMost - GetKept();
    const SInt32 count = known ? taken : strangers;
    if (taken < itsMost && count < limit && heldByBlock < GetPerBlock() &&
        (known || heldByBlock == 0 || count < limit - GetReserve())) {
        verdict.admitted = TRUE;
        return verdict;
    }

    // No room: a network, or else an address of its network, that holds
    // none takes a silent client's place from the one that holds the most.
    if (heldByAddress != 0) return verdict;
    const Boolean inBlock = heldByBlock != 0;
    SInt32 mostHeld = 1;
    for (size_t i = 0; i < others.size(); i++) {
        const Client& c = others[i];
        if (!c.silent || (c.known && !known)) continue;
        if (inBlock && BlockOf(c.address) != block) continue;
        const SInt32 held = inBlock ? byAddress[c.address] : byBlock[BlockOf(c.address)];
        if (held < 2) continue;
        if (verdict.replaced == kNone || held > mostHeld ||
            (held == mostHeld && c.ticks > others[verdict.replaced].ticks)) {
            verdict.replaced = i;
            mostHeld = held;
        }
    }
    if (verdict.replaced != kNone || marked) {
        verdict.admitted = verdict.replaced != kNone;
        return verdict;
    }
    // Else the client quiet longest, a silent network's first.
    for (size_t i = 0; i < others.size(); i++) {
        const Client& c = others[i];
        if ((c.known && !known) || c.quiet < (c.marked ? kBriefTicks : kGraceTicks)) continue;
        if (verdict.replaced == kNone) {
            verdict.replaced = i;
            continue;
        }
        const Client& best = others[verdict.replaced];
        if (c.marked != best.marked ? c.marked : c.quiet > best.quiet) verdict.replaced = i;
    }
    verdict.admitted = verdict.replaced != kNone;
    return verdict;
}

void RStreamPlaces::SilentNetworks::Note(UInt32 address) {
    const UInt32 block = BlockOf(address), now = XTickCount();
    itsTicks[block] = now;
    itsOrder.emplace_back(block, now);
    // The oldest notes go once over or beyond the bound; stale ones on
    // the way.
    while (!itsOrder.empty()) {
        auto [front, tick] = itsOrder.front();
        auto it = itsTicks.find(front);
        const Boolean stale = it == itsTicks.end() || it->second != tick;
        const Boolean over = now - tick >= kSilentTicks || itsTicks.size() > kMostSilent;
        if (!stale && !over && itsOrder.size() <= 2 * kMostSilent) break;
        if (!stale) itsTicks.erase(it);
        itsOrder.pop_front();
    }
}

Boolean RStreamPlaces::SilentNetworks::Has(UInt32 address) const {
    auto it = itsTicks.find(BlockOf(address));
    return it != itsTicks.end() && XTickCount() - it->second < kSilentTicks;
}

SInt32 RStreamPlaces::SessionShare(SInt32 most) { return std::max<SInt32>(1, most / 2); }

Boolean RStreamPlaces::AdmitsSession(SInt32 most, const Sessions& held, Boolean administrator) {
    SInt32 share = SessionShare(most);
    if (administrator) return held.taken < most && held.byUser < share;
    // With one place only, keeping it would keep every other user out.
    SInt32 open = most > 1 ? most - 1 : most;
    RStreamPlaces places(open, share);
    return places.Admits(held.taken, held.byUser) && places.Admits(held.taken, held.byAddress);
}
