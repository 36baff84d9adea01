/*
 * Supplies a header view with one title per column and has no rows or cell data. Resize and
 * SetTitle send the model signals that make attached views follow.
 */
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

// The header's items: one per column, with the column titles, centred.
class CGridHeaderModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex&) const override { return 0; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(m_titles.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    // A section out of range or a vertical header gets an empty value, as do roles other than text
    // and alignment.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= int(m_titles.size()))
            return {};
        if (role == Qt::DisplayRole) return m_titles[size_t(section)];
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return {};
    }

    void Resize(int count) {
        const int old = int(m_titles.size());
        if (count < old) {
            // Qt expects the first and last affected column, both included: going from 5 to 3
            // removes 2 to 4. The vector may change only between the begin and end calls.
            beginRemoveColumns(QModelIndex(), count, old - 1);
            m_titles.resize(size_t(count));
            endRemoveColumns();
        } else if (count > old) {
            beginInsertColumns(QModelIndex(), old, count - 1);
            m_titles.resize(size_t(count));
            endInsertColumns();
        }
    }
    // Title and SetTitle do not check the section, so it must be below the column count.
    QString Title(int section) const { return m_titles[size_t(section)]; }
    void SetTitle(int section, const QString& title) {
        m_titles[size_t(section)] = title;
        emit headerDataChanged(Qt::Horizontal, section, section);
    }

private:
    std::vector<QString> m_titles;
};
