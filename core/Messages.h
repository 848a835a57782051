// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The texts Pluvana's code shows or writes for the teacher: the window's texts set in code,
// the dialogs' texts, the error messages of every layer and the converter's output. The main
// window's captions and other settings of its controls live in its form, ui/TfMain.ui; the
// internal diagnostics (the what() of a program limit or an abort) live in core/Diagnostics.h.
// Plain C++, no Qt; the window decodes a text only to show it.
//
// Encodings: texts marked "Windows-1252" are byte strings in the window's code page (the
// list and the instructions are such byte strings, like cell texts); all other texts are
// UTF-8, as error messages and the converter's output are. Every text stays exactly as the
// program has always written it; change one here and it changes everywhere.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace msg {

// --- The application and its main window ---------------------------------------------------

// The application title: names the program in the task list, captions the error display.
inline constexpr const char* kAppTitle = "pluvana";

// The student list's placeholder at start, three lines (Windows-1252, 0xE9 is "é").
inline constexpr std::string_view kListPlaceholder =
    "Hier komen de leerlingennamen te \r\nstaan.\r\nOp elke regel \xE9\xE9n naam.\r\n";

// The sample table the grid shows at start, row by row; row 0 holds the titles.
inline constexpr std::array<std::array<std::string_view, 4>, 3> kSampleTable = {{
    {"Groep", "Voornaam", "Tussenvoegsel", "Achternaam"},
    {"4", "Jelmar", "van der", "Vlietman"},
    {"5", "Roosje", "de", "Brink"},
}};

// The instructions panel, one string per line added; the last one carries the credit line
// (Windows-1252: 0xA9 is the copyright sign).
inline constexpr std::array<std::string_view, 12> kInstructions = {
    "Hoe maak je uit de gegevens van een CSV-bestand een leerlingenlijst?",
    "1. Klik op 'Importeer' en zoek een csv-bestand met leerlinggegevens",
    "2. Wijzig zo nodig het scheidingsteken en klik op 'Kolomtitels bovenaan'",
    "3. Klik op ok",
    "4. Versleep de kolomtitels zodat de voornamen en tussenvoegsels en achternamen naast "
    "elkaar staan",
    "5. Klik op een kolomtitel om de kolom te sorteren",
    "6. Klik bv op de kolomtitel van 'Groep' om deze kolom te sorteren",
    "7. Selecteer de kolommen die je wilt gebruiken door de linker muistoets ingedrukt te "
    "houden",
    "8. Klik op 'Zet in de lijst' om de namen in de leerlingenlijst te zetten",
    "9. Controleer de leerlingenlijst en pas die zonodig aan",
    "10. Klik op 'Bewaar', kies een geschikte naam (bv groep6) en zet die in de map met "
    "leerlingenlijsten",
    "11. Herhaal zo nodig vanaf punt 7 de procedure\r\n\xA9 Uitgeverij Pluvana",
};

// The save-file dialog.
inline constexpr const char* kSaveDialogTitle = "Bewaar de leerlingenlijst";
inline constexpr const char* kSaveFilter = "*.zbr";
inline constexpr const char* kSaveDefaultExt = "zbr";

// The progress dialogs of long work in the window (UTF-8): caption and what is being done.
inline constexpr const char* kTransferProgressTitle = "Zet in de lijst";
inline constexpr const char* kTransferProgressLabel = "De namen worden in de lijst gezet…";
inline constexpr const char* kSortProgressTitle = "Sorteren";
inline constexpr const char* kSortProgressLabel = "De rijen worden gesorteerd…";
inline constexpr const char* kImportProgressTitle = "Importeren";
inline constexpr const char* kImportProgressLabel = "Het bestand wordt ingelezen…";
// Shown once the teacher asked to stop and the work has not stopped yet; the dialog's
// cancel button reads kCancel.
inline constexpr const char* kStopping = "Bezig met stoppen…";

// The accessible names of the scroll bars of a window that is too small for its contents.
inline constexpr const char* kHorizontalScrollBar = "Horizontale schuifbalk";
inline constexpr const char* kVerticalScrollBar = "Verticale schuifbalk";

// The student list's context menu (UTF-8; "&" marks the access key).
inline constexpr const char* kMenuUndo = "&Ongedaan maken";
inline constexpr const char* kMenuRedo = "&Opnieuw";
inline constexpr const char* kMenuCut = "K&nippen";
inline constexpr const char* kMenuCopy = "&Kopiëren";
inline constexpr const char* kMenuPaste = "&Plakken";
inline constexpr const char* kMenuDelete = "&Verwijderen";
inline constexpr const char* kMenuSelectAll = "&Alles selecteren";

// The application's --help and --version on standard output.
inline constexpr const char* kAppUsage =
    "Gebruik: pluvana [BESTAND | MAP]\n"
    "\n"
    "Maakt van een CSV-bestand met leerlinggegevens een leerlingenlijst (.zbr).\n"
    "\n"
    "  BESTAND     importeer dit CSV-bestand of deze werkmap (.xlsx, .ods), zoals\n"
    "              \"Importeer\" doet\n"
    "  MAP         de map waarin het venster van \"Bewaar\" opent\n"
    "  --          wat volgt is een bestand of map, ook als het met - begint\n"
    "  --version   toon de versie en stop\n"
    "  -h, --help  toon deze hulp en stop\n";

// An option the application does not know; the usage follows on standard error.
inline std::string appUnknownOption(const std::string& option)
{
    return "pluvana: Onbekende optie: " + option + ".\n\n";
}

// "pluvana: ..." when the usage or the version cannot be written.
inline constexpr const char* kAppCannotWriteOutput =
    "pluvana: Kan niet schrijven naar standaarduitvoer.\n";

// --version of both programs, as GNU programs answer it: the program, the package, the
// version, then the licence.
inline std::string versionText(const std::string& program, const std::string& version)
{
    return program + " (Pluvana) " + version +
           "\nLicentie GPLv3+: GNU GPL versie 3 of later <https://gnu.org/licenses/gpl.html>.\n";
}

// --- The import ----------------------------------------------------------------------------

// The open-file dialog's filter.
inline constexpr const char* kOpenFilter = "*.csv";
inline constexpr const char* kOpenFilterWorkbooks = "Werkmappen (*.xlsx *.ods)";
inline constexpr const char* kOpenFilterAll = "Alle bestanden (*)";

// The import settings dialog.
inline constexpr const char* kImportSettingsTitle = "Import instellingen";
inline constexpr const char* kDelimited = "Scheidingsteken";
inline constexpr const char* kFixed = "Fixed";
inline constexpr const char* kSemicolon = "( ; )";
inline constexpr const char* kMinus = "( - )";
inline constexpr const char* kComma = "( , )";
inline constexpr const char* kUnderscore = "( _ )";
inline constexpr const char* kAutomatic = "Automatic";
inline constexpr const char* kCustom = "Custom";
inline constexpr const char* kTitlesOnTop = "Kolomtitels bovenaan";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Annuleer";
inline constexpr const char* kRulerHint = "Klik om een scheiding te zetten, sleep om te "
                                          "verplaatsen, dubbelklik of sleep van de liniaal om "
                                          "te verwijderen";

// The character set choice: its label, its accessible name and its items.
inline constexpr const char* kCharsetLabel = "&Tekenset:";
inline constexpr const char* kCharset = "Tekenset";
inline constexpr const char* kCharsetAutomatic = "Automatisch";
inline constexpr const char* kCharsetWindows1252 = "Windows-1252";
inline constexpr const char* kCharsetUtf8 = "UTF-8";
// A workbook's sheet, when it has more than one.
inline constexpr const char* kSheetLabel = "&Werkblad:";
inline constexpr const char* kSheet = "Werkblad";
// Accessible names of the preview and its ruler; the separator frame is named kDelimited and
// the custom separator's field kCustomSeparator.
inline constexpr const char* kPreview = "Voorbeeld";
inline constexpr const char* kRuler = "Liniaal voor vaste kolombreedtes";
inline constexpr const char* kCustomSeparator = "Eigen scheidingsteken";
// What the ruler tells assistive technology: its cursor (%1 the position), whether a split
// lies there, every split (%1 the positions) and the action at the cursor.
inline constexpr const char* kRulerPosition = "Teken %1";
inline constexpr const char* kRulerSplitHere = ", scheiding";
inline constexpr const char* kRulerSplits = ". Scheidingen na teken %1";
inline constexpr const char* kRulerNoSplits = ". Geen scheidingen";
inline constexpr const char* kRulerToggle = "Scheiding zetten of weghalen";

// The import's failures.
inline constexpr const char* kFileIsEmpty = "File is empty";
inline constexpr const char* kImportTooLarge = "Het bestand is te groot om te importeren";

inline std::string cannotOpenFile(const std::string& path)
{
    return "Cannot open file " + path;
}

inline std::string fileNotFound(const std::string& path)
{
    return "File " + path + " not found";
}

inline std::string fileTooLargeToImport(const std::string& path)
{
    return "Het bestand " + path + " is te groot om te importeren";
}

inline std::string fileCannotBeRead(const std::string& path)
{
    return "Het bestand " + path + " kan niet worden gelezen";
}

// --- The list file -------------------------------------------------------------------------

inline std::string cannotCreateFile(const std::string& path)
{
    return "Cannot create file " + path;
}

inline constexpr const char* kStreamWriteError = "Stream write error";

// --- pluvana-lijst -------------------------------------------------------------------------

// Starts every message on the error output.
inline constexpr const char* kCliPrefix = "pluvana-lijst: ";
inline constexpr const char* kSeeHelp = "Zie pluvana-lijst --help.\n";
inline constexpr const char* kOutOfMemory = "Te weinig geheugen voor dit bestand.\n";

inline std::string noSuchColumn(const std::string& name, int columns)
{
    return "Kolom " + name + " bestaat niet: het bestand heeft " + std::to_string(columns) +
           " kolommen.";
}

inline std::string noColumnTitled(const std::string& name)
{
    return "Geen kolom met de titel '" + name + "'.";
}

inline std::string columnNotANumber(const std::string& name)
{
    return "Kolom '" + name + "' is geen nummer; titels kunnen alleen met --kolomtitels.";
}

// "Rij <row> heeft geen waarde in de groepkolom.", in two parts around the row number.
inline constexpr const char* kNoGroupValueBefore = "Rij ";
inline constexpr const char* kNoGroupValueAfter = " heeft geen waarde in de groepkolom.\n";

// The file name of a group's list, from the group's value made safe for a file name.
inline std::string groupFileName(const std::string& safeValue)
{
    return "groep" + safeValue + ".zbr";
}

// "<file>: <count> leerling(en)", after each list written per group.
inline constexpr const char* kOneStudent = " leerling\n";
inline constexpr const char* kStudents = " leerlingen\n";

inline std::string studentsWritten(const std::string& fileName, std::size_t count)
{
    return fileName + ": " + std::to_string(count) + (count == 1 ? kOneStudent : kStudents);
}

// The refusals of --per-groep; each one ends with kNothingWritten.
inline constexpr const char* kNothingWritten = ". Er is niets geschreven.\n";

// Two groups whose lists would have the same file name; the values are shown quoted.
inline std::string groupsShareFile(const std::string& firstValue, const std::string& secondValue,
                                   const std::string& path)
{
    return "De groepen " + firstValue + " en " + secondValue + " krijgen allebei het bestand " +
           path;
}

// Why a group's list cannot be written; each names the list's path or its folder.
inline std::string listFolderMissing(const std::string& folder)
{
    return "De map " + folder + " bestaat niet";
}

inline std::string listFolderReadOnly(const std::string& path, const std::string& folder)
{
    return path + " kan niet worden gemaakt: in de map " + folder + " mag geen nieuw bestand komen";
}

inline std::string listNameTooLong(const std::string& path)
{
    return "De bestandsnaam " + path + " is te lang";
}

inline std::string listIsFolder(const std::string& path)
{
    return path + " is een map";
}

inline std::string listIsLink(const std::string& path)
{
    return path + " is een koppeling (symbolische link); lijsten per groep worden nooit "
                  "via een koppeling geschreven";
}

inline std::string listHasOtherNames(const std::string& path)
{
    return path + " heeft nog een andere naam (harde koppeling); lijsten per groep worden nooit "
                  "via een koppeling geschreven";
}

inline std::string listNotPlainFile(const std::string& path)
{
    return path + " is geen gewoon bestand";
}

inline std::string listReadOnly(const std::string& path)
{
    return path + " is alleen-lezen";
}

inline std::string listNotWritable(const std::string& path)
{
    return path + " kan niet worden geschreven";
}

inline std::string badSeparator(const std::string& value)
{
    return "Ongeldig scheidingsteken '" + value + "': geef auto, tab of precies één teken.";
}

inline std::string optionNeedsValue(const std::string& option)
{
    return "Bij " + option + " hoort een waarde.";
}

inline std::string badCharset(const std::string& value)
{
    return "Ongeldige tekenset '" + value + "': geef auto, windows-1252 of utf-8.";
}

inline std::string badCutPosition(const std::string& part)
{
    return "Ongeldige knippositie '" + part +
           "' bij --vast: geef positieve getallen, bijvoorbeeld 3,13.";
}

inline constexpr const char* kEmptyColumn = "Lege kolom in --kolommen.";

inline std::string unknownOption(const std::string& option)
{
    return "Onbekende optie: " + option + ".";
}

inline std::string optionTakesNoValue(const std::string& option)
{
    return "Bij " + option + " hoort geen waarde.";
}

inline std::string oneCsvFileOnly(const std::string& extra)
{
    return "Geef één CSV-bestand, niet ook '" + extra + "'.";
}

inline constexpr const char* kGiveCsvFile = "Geef het CSV-bestand.";
inline constexpr const char* kSeparatorOrFixed = "Kies --scheidingsteken of --vast, niet allebei.";
inline constexpr const char* kGroupNeedsFolder =
    "Bij --per-groep hoort --map met de map voor de lijsten.";
inline constexpr const char* kFolderNeedsGroup = "De optie --map hoort bij --per-groep.";
inline constexpr const char* kGroupOrOutput = "Kies --per-groep of -o, niet allebei.";

// The name messages give standard input, read for the input file "-".
inline constexpr const char* kStandardInput = "standaardinvoer";

// Failures of the input and the output; each names its file and, where known, why.
inline std::string cannotOpenInput(const std::string& name)
{
    return "Kan bestand niet openen: " + name + ".";
}

inline std::string inputMissing(const std::string& name)
{
    return "Kan bestand niet openen: " + name + " bestaat niet.";
}

inline std::string inputNoAccess(const std::string& name)
{
    return "Kan bestand niet openen: geen toegang tot " + name + ".";
}

inline std::string inputIsFolder(const std::string& name)
{
    return "Kan bestand niet openen: " + name + " is een map.";
}

inline std::string cannotReadInput(const std::string& name)
{
    return "Kan bestand niet lezen: " + name + ".";
}

inline std::string inputTooLarge(const std::string& name)
{
    return "Bestand is te groot: " + name + ".";
}

inline std::string inputIsEmpty(const std::string& name)
{
    return "Bestand is leeg: " + name + ".";
}

// A folder as given, shown with a slash at its end: "Map bestaat niet: lijsten/.".
inline std::string folderMissing(const std::string& folder)
{
    return "Map bestaat niet: " + folder + ".";
}

inline std::string cannotCreateList(const std::string& path)
{
    return "Kan bestand niet maken: " + path + ".";
}

inline std::string listTargetIsFolder(const std::string& path)
{
    return "Kan bestand niet maken: " + path + " is een map.";
}

inline std::string listTargetReadOnly(const std::string& path)
{
    return "Kan bestand niet maken: geen toegang tot " + path + " (alleen-lezen).";
}

inline std::string listFolderNoAccess(const std::string& path, const std::string& folder)
{
    return "Kan bestand niet maken: " + path + ": geen toegang tot de map " + folder + ".";
}

inline std::string listTargetNameTooLong(const std::string& path)
{
    return "Kan bestand niet maken: de naam " + path + " is te lang.";
}

inline std::string cannotWriteList(const std::string& path)
{
    return "Kan bestand niet schrijven: " + path + ".";
}

inline constexpr const char* kCannotWriteStandardOutput =
    "Kan niet schrijven naar standaarduitvoer.";

// On standard error when the list goes to a terminal.
inline constexpr const char* kTerminalHint =
    "Deze bytes (Windows-1252, 0xA0 na elke cel) horen in een .zbr-bestand: gebruik "
    "-o BESTAND.zbr.\n";

inline constexpr const char* kCliHelp = R"(Gebruik: pluvana-lijst [opties] BESTAND.csv
       pluvana-lijst [opties] -

Maakt van een CSV-bestand met leerlinggegevens een leerlingenlijst (.zbr): één regel per
leerling. Zonder opties komt elke rij met al zijn kolommen in de lijst, op standaarduitvoer.
"-" als bestand leest standaardinvoer (ook een pijp of /dev/stdin kan).
Een werkboek (.xlsx of .ods) kan ook: dan geldt het eerste werkblad, of dat van --werkblad.

De lijst is Windows-1252: na elke cel staat het onzichtbare teken 0xA0 (het selectieteken
van Pluvana), en regels zijn gescheiden door CR LF. Die bytes horen in een .zbr-bestand.

Opties:
  --scheidingsteken X  het scheidingsteken: auto (standaard: kies zelf), ';', ',', '-', '_',
                       tab, of elk ander teken
  --vast 3,13          vaste kolombreedtes: knip elke regel na teken 3 en na teken 13
                       (spaties en stuurtekens rond elk veld vallen weg)
  --werkblad X         bij een werkboek (.xlsx of .ods): het werkblad, als nummer vanaf 1
                       of als naam (standaard: het eerste)
  --tekenset X         de tekenset van het bestand: auto (standaard: UTF-8 als de bytes
                       dat zeggen, anders Windows-1252), windows-1252 of utf-8; UTF-8 wordt
                       omgezet naar Windows-1252 (tekens zonder plek daarin worden de
                       gewone letter, of '?')
  --kolomtitels        de eerste regel bevat de kolomtitels: die komt niet in de lijst, en
                       kolommen kunnen dan ook bij hun titel genoemd worden
  --kolommen LIJST     de kolommen die samen een regel maken, in deze volgorde, als
                       nummers vanaf 1 (2,3,4) of als titels (Voornaam,Tussenvoegsel,Achternaam)
  --sorteer KOLOM      sorteer de leerlingen op deze kolom (nummer of titel), zoals een klik
                       op een kolomtitel in Pluvana: "groep 9" komt voor "groep 10"
  --per-groep KOLOM    maak één lijst per waarde van deze kolom: groep<waarde>.zbr.
                       Waarden die bij het sorteren gelijk zijn, zoals 5 en 05 of 6A en 6a,
                       vormen één groep met één lijst. Krijgen twee groepen dezelfde
                       bestandsnaam (ook als alleen hoofd- en kleine letters verschillen),
                       of kan een lijst niet geschreven worden (een koppeling, een map, een
                       te lange naam), dan wordt er niets geschreven
  --map MAP            de (bestaande) map waarin --per-groep de lijsten zet
  -o BESTAND           schrijf de lijst naar dit bestand in plaats van naar standaarduitvoer
                       (-o - is standaarduitvoer)
  --version            toon de versie
  -h, --help           toon deze hulp
  --                   einde van de opties: wat volgt is het CSV-bestand, ook als de naam
                       met - begint

Een waarde kan ook direct achter de optie: --kolommen=2,3 en -olijst.zbr.

Afsluitcode: 0 gelukt, 1 fout bij lezen of schrijven, 2 verkeerd gebruik.
)";

// --- Workbooks (.xlsx, .ods) -----------------------------------------------------------------

// Failures of reading a workbook; each names its file (UTF-8).
inline std::string notAWorkbook(const std::string& path)
{
    return "Het bestand is geen werkboek (.xlsx of .ods): " + path;
}

inline std::string workbookDamaged(const std::string& path)
{
    return "Het werkboek is beschadigd: " + path;
}

inline std::string workbookEncrypted(const std::string& path)
{
    return "Het werkboek is met een wachtwoord beveiligd; bewaar het zonder wachtwoord: " + path;
}

inline std::string workbookTooLarge(const std::string& path)
{
    return "Het werkboek is uitgepakt te groot om te importeren: " + path;
}

inline std::string sheetTooLarge(const std::string& path)
{
    return "Het werkblad heeft meer rijen of kolommen dan een werkblad kan hebben: " + path;
}

inline std::string workbookHasNoSheet(const std::string& path)
{
    return "Het werkboek heeft geen werkblad: " + path;
}

inline std::string noSuchSheet(const std::string& name)
{
    return "Werkblad bestaat niet: " + name;
}

inline std::string workbooksNotSupported(const std::string& path)
{
    return "Werkboeken (.xlsx en .ods) kan deze versie niet lezen; bewaar het werkblad als "
           "CSV-bestand: " +
           path;
}

inline constexpr const char* kSheetOnlyForWorkbook =
    "--werkblad hoort bij een werkboek (.xlsx of .ods).";

} // namespace msg
