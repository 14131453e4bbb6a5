#pragma once

namespace app {

// Qt's own texts in French (the standard buttons of dialogs read "Annuler", "Enregistrer"), from
// the catalogue installed with Qt. Before the first screen is built; again does nothing.
void installQtFrenchTexts();

} // namespace app
