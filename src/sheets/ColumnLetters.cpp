/*
 * Spreadsheet column letters from a 1-based number: 1 is A, 26 is Z, 27 is AA, and 0 gives none.
 */
#include "sheets/SheetReading.h"

namespace ql {

std::string ColumnLetters(std::size_t column) {
    std::string letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters;
}

}  // namespace ql
