#pragma once

#include <QString>

// What the Mac-only tests ask of AppKit beyond what the program does, kept in one small
// Objective-C++ file (AppKitControl.mm) so that the tests themselves stay C++.

// Asks every running application with this bundle identifier to quit, as the Dock's Quit does.
void quitApplications(const QString &bundleIdentifier);

// Sets the application's appearance, as the user's choice in System Settings would: dark
// (NSAppearanceNameDarkAqua) or light (NSAppearanceNameAqua). Needs the Cocoa platform.
void setApplicationAppearance(bool dark);
