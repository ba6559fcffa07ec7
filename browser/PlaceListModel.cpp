#include "browser/PlaceListModel.h"

#include "base/Ansi.h"
#include "widgets/QtText.h"

#include <QCollator>
#include <algorithm>
#include <numeric>

namespace norvanta {

TPlaceListModel::TPlaceListModel(QObject* parent) : QAbstractListModel(parent) {}

void TPlaceListModel::BeginFill() {
    beginResetModel();
    FRows.clear();
    FNames.clear();
    FTexts.clear();
    FSlots.clear();
    FHashes.clear();
    FReleased = false;
}

void TPlaceListModel::Add(std::string_view name, int32_t recordIndex) {
    // A million adds go through here on every filling: a flat table keeps a lookup to one or two
    // probes without allocating.
    if ((FNames.size() + 1) * 2 > FSlots.size()) {
        std::vector<uint32_t> table(std::max<size_t>(1024, FSlots.size() * 2), 0);
        const size_t mask = table.size() - 1;
        for (uint32_t id = 0; id < FNames.size(); ++id) {
            size_t i = FHashes[id] & mask;
            while (table[i] != 0)
                i = (i + 1) & mask;
            table[i] = id + 1;
        }
        FSlots = std::move(table);
    }
    const size_t hash = std::hash<std::string_view>()(name);
    const size_t mask = FSlots.size() - 1;
    size_t i = hash & mask;
    while (FSlots[i] != 0) {
        const uint32_t id = FSlots[i] - 1;
        if (FHashes[id] == hash && FNames[id] == name) {
            FRows.push_back({id, TLocRec{recordIndex}});
            return;
        }
        i = (i + 1) & mask;
    }
    const uint32_t id = static_cast<uint32_t>(FNames.size());
    FNames.emplace_back(name);
    FHashes.push_back(hash);
    FSlots[i] = id + 1;
    FRows.push_back({id, TLocRec{recordIndex}});
}

void TPlaceListModel::EndFill(const QCollator& collator) {
    // Sorting a million rows by comparing texts would call the collator twenty million times;
    // instead each distinct name gets one sort key, the names are ranked, and the rows are
    // distributed by rank, which keeps rows of equal rank in the order they were added.
    const size_t names = FNames.size();
    FTexts.resize(names);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names);
    for (size_t i = 0; i < names; ++i) {
        FTexts[i] = AnsiToQString(FNames[i]);
        keys.push_back(collator.sortKey(FTexts[i]));
    }
    std::vector<uint32_t> order(names);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&keys](uint32_t a, uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<uint32_t> rank(names);
    uint32_t next = 0;
    for (size_t i = 0; i < names; ++i) {
        if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0)
            ++next;
        rank[order[i]] = next;
    }

    std::vector<size_t> start(names + 1, 0);
    for (const TRow& row : FRows)
        ++start[rank[row.NameId] + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<TRow> sorted(FRows.size());
    for (const TRow& row : FRows)
        sorted[start[rank[row.NameId]]++] = row;
    FRows = std::move(sorted);
    endResetModel();
}

void TPlaceListModel::ReleaseRecords() {
    FReleased = true;
}

const std::string& TPlaceListModel::Name(int row) const {
    return FNames[FRows[static_cast<size_t>(row)].NameId];
}

const TLocRec* TPlaceListModel::Rec(int row) const {
    if (FReleased || row < 0 || row >= Count())
        return nullptr;
    return &FRows[static_cast<size_t>(row)].Rec;
}

int TPlaceListModel::Find(std::string_view name) const {
    std::vector<char> equal(FNames.size());
    for (size_t i = 0; i < FNames.size(); ++i)
        equal[i] = AnsiSameText(FNames[i], name);
    for (size_t row = 0; row < FRows.size(); ++row)
        if (equal[FRows[row].NameId])
            return static_cast<int>(row);
    return -1;
}

int TPlaceListModel::RowOf(int32_t recordIndex) const {
    if (FReleased)
        return -1;
    for (size_t row = 0; row < FRows.size(); ++row)
        if (FRows[row].Rec.RecordIndex == recordIndex)
            return static_cast<int>(row);
    return -1;
}

int TPlaceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant TPlaceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return FTexts[FRows[static_cast<size_t>(index.row())].NameId];
    return {};
}

QModelIndexList TPlaceListModel::match(const QModelIndex& start, int role, const QVariant& value,
                                       int hits, Qt::MatchFlags flags) const {
    const Qt::MatchFlags handled =
        Qt::MatchStartsWith | Qt::MatchFixedString | Qt::MatchWrap | Qt::MatchCaseSensitive;
    const Qt::MatchFlags kind = flags & Qt::MatchTypeMask;
    if (role != Qt::DisplayRole || (flags & ~handled) ||
        (kind != Qt::MatchStartsWith && kind != Qt::MatchFixedString) || !start.isValid())
        return QAbstractListModel::match(start, role, value, hits, flags);

    const QString text = value.toString();
    const Qt::CaseSensitivity cs =
        (flags & Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    std::vector<char> fits(FTexts.size());
    for (size_t i = 0; i < FTexts.size(); ++i)
        fits[i] = kind == Qt::MatchStartsWith ? FTexts[i].startsWith(text, cs)
                                              : FTexts[i].compare(text, cs) == 0;

    QModelIndexList result;
    const int rows = Count();
    const bool wrap = flags & Qt::MatchWrap;
    const int first = start.row();
    for (int n = 0; n < (wrap ? rows : rows - first); ++n) {
        int row = (first + n) % rows;
        if (fits[FRows[static_cast<size_t>(row)].NameId]) {
            result.append(index(row));
            if (hits != -1 && result.size() >= hits)
                break;
        }
    }
    return result;
}

} // namespace norvanta
