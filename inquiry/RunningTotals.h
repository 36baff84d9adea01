#pragma once

// The totals that an inquiry keeps over the order and trade records as they change: once added
// up for a contract and a filter (the stamp), they follow each change as it is committed (see
// zdb::ChangeFollower), so that a page reads them as they stand instead of adding up the whole
// book again, however many records changed between two pages. They are added up again when the
// stamp changes or the follower was left behind. With a schema whose record type keeps no
// changes, the totals are kept while the record type's version stays.

#include "platform/db/DbChanges.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class RunningTotalsBase {
protected:
    explicit RunningTotalsBase(int16_t slot) : m_slot(slot) {}
    bool Kept(int32_t recordType, const QByteArray& stamp) const;
    uint64_t Position() const;
    uint64_t Version() const;
    uint64_t Follow(const std::shared_ptr<zdb::ChangeFollower>& follower) const;

    int16_t m_slot;
    int32_t m_type = 0;
    QByteArray m_stamp; // empty: nothing kept
    uint64_t m_version = 0;
};

// Totals is a value with +=: what a count adds up, and a follower's changes add to it.
template <class Totals> class RunningTotals : private RunningTotalsBase {
public:
    // Takes one change into the totals: the record before and after it, either null. It runs on
    // the thread that commits the change, so it reads nothing but what it holds (its own copy
    // of the contract and filter), never the inquiry.
    using Fold = std::function<void(Totals&, const void* before, const void* after)>;

    explicit RunningTotals(int16_t slot) : RunningTotalsBase(slot) {}

    // True when the totals counted over `recordType` for `stamp` are kept: *totals takes them
    // as of the latest change committed.
    bool Read(int32_t recordType, const QByteArray& stamp, Totals* totals) const {
        if (!Kept(recordType, stamp)) return false;
        if (m_follower) return m_follower->Hold([&] { *totals = m_follower->totals; });
        const uint64_t version = Version();
        if (version == 0 || version != m_version) return false;
        *totals = m_counted;
        return true;
    }
    // Counts the totals again with `count` (into the totals it is given, true when it read every
    // record) and keeps them for `recordType` and `stamp`, followed from then on by `fold`.
    // False, nothing kept, when the count failed.
    bool Recount(int32_t recordType, const QByteArray& stamp, Fold fold,
                 const std::function<bool(Totals*)>& count) {
        Forget();
        m_type = recordType;
        auto follower = std::make_shared<Follower>(std::move(fold));
        // The follower is added and the version read before the count, the position read again
        // after it: a change committed meanwhile may be in the count or not, so that the totals
        // are then kept by the version alone (and counted again at the next change).
        const uint64_t position = Position() != 0 ? Follow(follower) : 0;
        m_version = Version();
        Totals counted{};
        if (!count(&counted)) return false;
        m_stamp = stamp;
        m_counted = counted;
        if (position != 0 && Position() == position) {
            // Changes committed since the position read are in the follower's totals already.
            follower->Hold([&] { follower->totals += counted; });
            m_follower = std::move(follower);
        }
        return true;
    }
    void Forget() {
        m_stamp.clear();
        m_follower.reset();
    }

private:
    struct Follower : zdb::ChangeFollower {
        explicit Follower(Fold f) : fold(std::move(f)) {}
        void Changed(const void* before, const void* after) override {
            fold(totals, before, after);
        }
        Fold fold;
        Totals totals{}; // held by ChangeFollower::Hold
    };

    std::shared_ptr<Follower> m_follower; // none: kept by the version
    Totals m_counted{};
};
