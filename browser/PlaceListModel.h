// The place list of the Select Location dialog: place names (Windows-1252) each with the TLocRec
// of its record, kept sorted by the list collation (ListCollation.h). Built for lists of a million
// places: each distinct name is converted and given a sort key once, and the rows are ordered by
// the names' ranks, so equal names keep the order in which they were added.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QCollator;

namespace norvanta {

// The object attached to each place: the zero-based index of its record in the open database.
struct TLocRec {
    int32_t RecordIndex = 0;
};

class TPlaceListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit TPlaceListModel(QObject* parent = nullptr);

    // Empties the list and begins a new filling; Add appends, EndFill sorts with `collator` and
    // shows the result. Rows are not visible between BeginFill and EndFill.
    void BeginFill();
    void Add(std::string_view name, int32_t recordIndex);
    void EndFill(const QCollator& collator);

    // Drops the TLocRec objects while the names stay: Rec then gives null for every row until
    // the next filling.
    void ReleaseRecords();

    int Count() const { return static_cast<int>(FRows.size()); }
    // The place name of `row` (0 <= row < Count()).
    const std::string& Name(int row) const;
    // The TLocRec of `row`, or null when the records were released or the row is out of range.
    const TLocRec* Rec(int row) const;
    // The first row whose name equals `name` without regard to case (AnsiSameText), or -1.
    int Find(std::string_view name) const;
    // The row of the record at `recordIndex` of the file, or -1 (also once released).
    int RowOf(int32_t recordIndex) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The list's type-ahead: a direct scan over the names for Qt::MatchStartsWith and
    // Qt::MatchFixedString on the display text, without going through QVariant per row.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;

private:
    struct TRow {
        uint32_t NameId;
        TLocRec Rec;
    };

    std::vector<TRow> FRows;
    std::vector<std::string> FNames; // distinct names, by id
    std::vector<QString> FTexts;     // the same on screen
    // The distinct names by hash: open addressing, slot = id + 1, 0 = free; a power of two long.
    std::vector<uint32_t> FSlots;
    std::vector<size_t> FHashes; // by id
    bool FReleased = false;
};

} // namespace norvanta
