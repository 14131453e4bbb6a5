import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtMultimedia
import Orvanel.Theme
import Orvanel.Auth

// The camera page that reads the invitation QR code shown on an administrator's device.
Page {
    id: scannerPage

    property var scope
    // The page is done: the invitation code read, or an empty text for no result.
    signal closed(string inviteCode)
    // "Saisir le code a la main": the page closes, and the code is typed instead.
    signal manualEntryRequested()

    title: "Scanner invitation"
    background: Rectangle { color: "black" }

    component GlyphButton: Button {
        id: glyphButton
        property string glyph
        property color textColor: "white"
        contentItem: RowLayout {
            spacing: 8
            Label {
                text: glyphButton.glyph
                color: glyphButton.textColor
                font.pixelSize: 18
            }
            Label {
                text: glyphButton.text
                color: glyphButton.textColor
                font.pixelSize: AppTheme.light.bodyLarge
                font.bold: true
            }
        }
    }

    JoinRestaurantQrScannerModel {
        id: scannerModel
        scope: scannerPage.scope
        preview: cameraPreview.videoSink
        onInviteCodeAccepted: inviteCode => scannerPage.closed(inviteCode)
    }

    Connections {
        target: scannerPage.Window.window
        function onFrameSwapped() { scannerModel.firstFrameDrawn() }
    }

    header: ToolBar {
        background: Rectangle { color: "black" }
        RowLayout {
            anchors.fill: parent
            spacing: 4
            ToolButton {
                objectName: "backButton"
                contentItem: Label {
                    text: "\u2190"
                    color: "white"
                    font.pixelSize: 22
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: scannerPage.closed("")
            }
            Label {
                text: scannerPage.title
                color: "white"
                font.pixelSize: AppTheme.light.appBarTitle
                font.bold: true
                Layout.fillWidth: true
            }
        }
    }

    VideoOutput {
        id: cameraPreview
        objectName: "cameraPreview"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
        visible: scannerModel.cameraError === ""
    }

    ColumnLayout {
        objectName: "cameraErrorView"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: scannerModel.cameraError !== ""
        spacing: 14

        Item {
            implicitWidth: 64
            implicitHeight: 64
            Layout.alignment: Qt.AlignHCenter
            Label {
                anchors.centerIn: parent
                text: "\uD83D\uDCF7"
                color: "white"
                font.pixelSize: 46
            }
            Rectangle {
                anchors.centerIn: parent
                width: 70
                height: 4
                radius: 2
                rotation: -45
                color: "white"
                border.color: "black"
            }
        }
        Label {
            text: scannerModel.cameraErrorText
            color: "white"
            font.pixelSize: AppTheme.light.bodyLarge
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        GlyphButton {
            objectName: "relaunchButton"
            glyph: "\uD83D\uDCF7"
            text: "Relancer camera"
            flat: true
            Layout.alignment: Qt.AlignHCenter
            background: Rectangle {
                implicitHeight: AppTheme.light.outlinedButtonHeight
                radius: AppTheme.light.buttonRadius
                color: "transparent"
                border.color: "white"
                border.width: 1
            }
            onClicked: scannerModel.relaunchCamera()
        }
    }

    BusyIndicator {
        objectName: "startingIndicator"
        anchors.centerIn: parent
        running: scannerModel.starting
        visible: running
        Material.accent: "white"
    }

    Rectangle {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        implicitHeight: instruction.implicitHeight + 24
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.72)
        Label {
            id: instruction
            anchors.centerIn: parent
            width: parent.width - 24
            text: "Scanne le QR affiche par l admin du restaurant."
            color: "white"
            font.pixelSize: AppTheme.light.bodyLarge
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }

    // Only a guide for the eye: codes are read anywhere in the picture.
    Rectangle {
        objectName: "aimingFrame"
        // Nothing to aim at without a picture.
        visible: scannerModel.cameraError === ""
        anchors.centerIn: parent
        width: 260
        height: 260
        radius: 18
        color: "transparent"
        border.color: "white"
        border.width: 3
        enabled: false
    }

    GlyphButton {
        objectName: "manualEntryButton"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 24
        highlighted: true
        glyph: "\u2328"
        text: "Saisir le code a la main"
        onClicked: {
            scannerPage.manualEntryRequested()
            scannerPage.closed("")
        }
    }
}
