/*
 * Presents a list of addons to Qt views as a flat table, one row per addon. setAddons() swaps the
 * whole list inside a model reset, after which views ask for counts, cells and headers again.
 */
#include "launcher/tabs/addon_table_model.h"

#include "launcher/theme/application_theme.h"

#include <QFont>

#include <array>

namespace orvane::ui {

void AddonTableModel::setAddons(std::vector<Addon> addons)
{
    beginResetModel();
    m_addons = std::move(addons);
    endResetModel();
}

int AddonTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children; only the invalid root index has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_addons.size());
}

int AddonTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant AddonTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const Addon& addon = m_addons[static_cast<std::size_t>(index.row())];
    // The order must match the titles in headerData(): column 1 is the version in both. Pointers
    // avoid copying three strings for one cell.
    const std::array<const std::string*, columns> cells{&addon.Name, &addon.Version, &addon.Source};
    return QString::fromStdString(*cells[static_cast<std::size_t>(index.column())]);
}

QVariant AddonTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns)
        return {};
    if (role == Qt::DisplayRole) {
        const std::array<QString, columns> titles{QStringLiteral("Name"), QStringLiteral("Version"),
                                                  QStringLiteral("Source")};
        return titles[static_cast<std::size_t>(section)];
    }
    if (role == Qt::FontRole) {
        return installedTheme().font(TextStyle{.Bold = true});
    }
    return {};
}

} // namespace orvane::ui
