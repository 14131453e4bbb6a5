/*
 * Checks how errors become French text for the user: a store error is translated by its code, an
 * error from elsewhere keeps its own message, and a system error is recognised by its English
 * wording, with a general sentence for unknown ones.
 */
#include "platform/docdb/french_error_texts.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace docdb;

TEST(FrenchErrorTexts, StoreErrorsReadFrenchByCodeAndOtherErrorsAsTheyAre)
{
    // The auto parameter keeps the concrete error type, since make_exception_ptr() copies by
    // static type and a base class would slice the error.
    const auto text = [](auto error) { return userErrorText(std::make_exception_ptr(error)); };
    EXPECT_EQ(text(CloudError::store(codes::unavailable, "The document server cannot be reached: the device is offline.")),
              "Serveur injoignable : l'appareil est hors ligne ou le serveur est arrete.");
    EXPECT_EQ(text(CloudError::store(codes::aborted, "")),
              "Operation interrompue par une modification simultanee. Recommencez.");
    // A code without a sentence of its own gives a general text naming that code; the message
    // "quota" is not shown.
    EXPECT_EQ(text(CloudError::store("resource-exhausted", "quota")), "Erreur du serveur (resource-exhausted).");
    // Sign-in speaks French already; the program's own errors too.
    EXPECT_EQ(text(CloudError("firebase_auth", "not-authenticated", "Aucun utilisateur connecte.")),
              "Aucun utilisateur connecte.");
    EXPECT_EQ(text(std::runtime_error("Imprimante injoignable.")), "Imprimante injoignable.");
}

// Qt's own wording for a port already taken, as a server meets it at start.
TEST(FrenchErrorTexts, ASecondListenOnOnePortSaysSoInFrench)
{
    QTcpServer first;
    // No port is given, so the system picks a free one; the second listen asks for that same port
    // and must fail.
    ASSERT_TRUE(first.listen(QHostAddress::LocalHost));
    QTcpServer second;
    ASSERT_FALSE(second.listen(QHostAddress::LocalHost, first.serverPort()));
    EXPECT_EQ(frenchSystemErrorText(second.errorString()), "adresse deja utilisee");
    EXPECT_EQ(frenchSystemErrorText("Something new"), "erreur systeme (voir le journal)");
}
