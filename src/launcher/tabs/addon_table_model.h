#pragma once

#include "core/addons/catalogue_rules.h"

#include <QAbstractTableModel>

#include <vector>

namespace orvane::ui {

// The rows of the Addons tab's table: Name, Version and Source of each shown addon, under a bold header.
class AddonTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    static constexpr int columns = 3;

    // Replaces every row.
    void setAddons(std::vector<Addon> addons);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Addon> m_addons;
};

} // namespace orvane::ui
