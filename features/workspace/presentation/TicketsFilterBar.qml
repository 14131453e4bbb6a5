import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The filters of the wide tickets workspace: type, period and service chips, amount bounds,
// export and reset.
ColumnLayout {
    id: filterBar

    required property var pageModel

    spacing: 10

    FilterChips {
        Layout.fillWidth: true
        namePrefix: "typeChip"
        chips: filterBar.pageModel.filters.typeChips
        onPicked: index => filterBar.pageModel.filters.setFilter(index)
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        FilterChips {
            namePrefix: "periodChip"
            chips: filterBar.pageModel.filters.periodChips
            onPicked: index => filterBar.pageModel.filters.setPeriodFilter(index)
        }
        FilterChips {
            namePrefix: "serviceChip"
            chips: filterBar.pageModel.filters.serviceChips
            onPicked: index => filterBar.pageModel.filters.setServiceFilter(index)
        }
    }
    AmountFields { Layout.fillWidth: true; pageModel: filterBar.pageModel }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        ActionButton {
            objectName: "exportViewButton"
            Layout.fillWidth: true
            text: "Exporter la vue"
            // As the other export buttons: nothing to export, or the list still loading.
            enabled: filterBar.pageModel.list.exportEnabled
            onClicked: filterBar.pageModel.list.exportFiltered()
        }
        ActionButton {
            objectName: "resetFiltersButton"
            Layout.fillWidth: true
            text: "Reinitialiser"
            onClicked: filterBar.pageModel.filters.reset()
        }
    }
}
