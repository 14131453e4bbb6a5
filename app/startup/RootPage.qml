import QtQuick
import QtQuick.Controls.Basic

// The application's root, shown once start-up has completed.
Page {
    objectName: "rootPage"
}
