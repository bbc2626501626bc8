/*
 * Looks up the program's own messages in the language in force and fills in their arguments.
 * FormatOwnText fetches the pattern with OwnText, lets ChoosePluralForms settle each
 * "{%N|singular|plural}" by the count in argument N, and only then puts the arguments in place of
 * "%1" to "%9". That order matters: a chosen form may itself hold a mark, and text that comes from
 * an argument is never read as pattern. The state shared by these steps is iLanguage, which both
 * the choice of column and the plural rule read at each call.
 */
#include "settings/OwnText.h"

#include <cstdlib>
#include <vector>

#include "platform/Files.h"
#include "settings/Language.h"

namespace qel {
namespace {

// One message in three languages, found by id, so the order of the rows is free: the 700 block
// stands before the 600 one. The columns run German, English, French, unlike TLanguageRes, which
// has English first. The three pointers must not be null, because OwnText builds a std::string
// straight from them. Marks are numbered so that a translation may reorder them: otTickedOf ties
// the noun to %2 in English ("1 of 12 channels") but to %1 in French ("1 voie sur 12").
struct TOwnRow {
  TOwnText id;
  const char* DEU;
  const char* ENG;
  const char* FRA;
};

// One row per text. Keep each feature's rows in its own block.
constexpr TOwnRow kOwnTexts[] = {
    {otNone, "", "", ""},

    // Causes of failures and early ends of an input (100..199).
    {otNotARecordFile, "keine Aufzeichnungsdatei (%1)", "not a record file (%1)",
     "pas un fichier d’enregistrement (%1)"},
    {otNoHeaderBlock, "kein Kopfblock", "no header block", "pas de bloc d’en-tête"},
    {otWrongSignature, "falsche Signatur", "wrong signature", "signature incorrecte"},
    {otDamagedHeader, "Kopfblock beschädigt", "damaged header block", "bloc d’en-tête endommagé"},
    {otIsTheInput, "ist die Eingabedatei", "is the input file", "est le fichier d’entrée"},
    {otDamagedBlock, "Block %1 (Typ %2) beschädigt: ein Wert reicht über sein Ende hinaus",
     "block %1 (type %2) is damaged: a value runs past its end",
     "bloc %1 (type %2) endommagé : une valeur dépasse sa fin"},
    {otTooManyChannels, "mehr als %1 Kanäle", "more than %1 channels", "plus de %1 voies"},
    {otStopped, "auf Wunsch abgebrochen", "stopped on request", "arrêté à la demande"},
    {otWarning, "Warnung", "warning", "avertissement"},
    {otEndCutOff,
     "abgeschnitten bei Byte %1 von %2, nach Block %3 und %4 {%4|Zeile|Zeilen}; jede Zeile davor wurde übernommen",
     "cut off at byte %1 of %2, after block %3 and %4 {%4|row|rows}; every row before it was kept",
     "tronqué à l’octet %1 sur %2, après le bloc %3 et %4 {%4|ligne|lignes} ; toutes les lignes précédentes sont "
     "conservées"},
    {otEndDamaged,
     "beschädigt bei Byte %1 von %2, nach Block %3 und %4 {%4|Zeile|Zeilen}; jede Zeile davor wurde übernommen",
     "damaged at byte %1 of %2, after block %3 and %4 {%4|row|rows}; every row before it was kept",
     "endommagé à l’octet %1 sur %2, après le bloc %3 et %4 {%4|ligne|lignes} ; toutes les lignes précédentes sont "
     "conservées"},
    {otEndReadError,
     "Lesefehler bei Byte %1 von %2 (%5), nach Block %3 und %4 {%4|Zeile|Zeilen}; jede Zeile davor wurde übernommen",
     "read error at byte %1 of %2 (%5), after block %3 and %4 {%4|row|rows}; every row before it was kept",
     "erreur de lecture à l’octet %1 sur %2 (%5), après le bloc %3 et %4 {%4|ligne|lignes} ; toutes les lignes "
     "précédentes sont conservées"},
    {otTrailingBytes, "%1 {%1|Byte|Bytes} nach dem Ende der Aufzeichnung übergangen",
     "%1 {%1|byte|bytes} after the end of the record ignored",
     "%1 {%1|octet|octets} après la fin de l’enregistrement {%1|ignoré|ignorés}"},
    {otShortCutOff, "Eingabe abgeschnitten", "Input cut off", "Entrée tronquée"},
    {otShortDamaged, "Eingabe beschädigt", "Input damaged", "Entrée endommagée"},
    {otShortReadError, "Lesefehler der Eingabe", "Input read error", "Erreur de lecture"},

    // Channel finding, statistics, preview and progress (200..299).
    {otFilterHint, "Filter: Modul, Sensor, Einheit", "Filter: module, sensor, unit", "Filtre : module, capteur, unité"},
    {otTickedOf, "%1 von %2 {%2|Kanal|Kanälen}", "%1 of %2 {%2|channel|channels}", "%1 {%1|voie|voies} sur %2"},
    {otTickShown, "Alle", "All", "Tous"},
    {otUntickShown, "Keine", "None", "Aucun"},
    {otInvertShown, "Umkehren", "Invert", "Inverser"},
    {otTickModule, "Alle Kanäle von %1 anhaken", "Tick every channel of %1", "Cocher tous les canaux de %1"},
    {otUntickModule, "Kein Kanal von %1", "Untick every channel of %1", "Décocher tous les canaux de %1"},
    {otFilled, "Gefüllt", "Filled", "Remplies"},
    {otMin, "Min", "Min", "Min"},
    {otMax, "Max", "Max", "Max"},
    {otTrend, "Verlauf", "Trend", "Allure"},
    {otRowSpan, "Zeilen %1 bis %2, Dauer %3", "rows %1 to %2, duration %3", "lignes du %1 au %2, durée %3"},
    {otPreview, "Vorschau", "Preview", "Aperçu"},
    {otTimeLeft, "%1 %, noch %2", "%1 %, %2 left", "%1 %, reste %2"},
    {otDropRefused, "Nur eine .qel-Datei kann hier abgelegt werden", "Only one .qel file can be dropped here",
     "Seul un fichier .qel peut être déposé ici"},
    {otDragToRange, "Ziehen wählt den Zeitbereich", "Drag to choose the time range",
     "Faites glisser pour choisir la plage horaire"},
    {otFirstRow, "Früheste Zeile", "Earliest row", "Ligne la plus ancienne"},
    {otLastRow, "Späteste Zeile", "Latest row", "Ligne la plus récente"},
    {otDuration, "Dauer", "Duration", "Durée"},

    // Time ranges, CSV export and many files (300..399).
    {otNoRowInRange, "keine Zeile im Zeitbereich", "no row in the time range", "aucune ligne dans la plage horaire"},
    {otNoChannelMatches, "kein Kanal passt zu --select", "no channel matches --select",
     "aucun canal ne correspond à --select"},
    {otFilesDone, "%1 von %2 {%2|Datei|Dateien}", "%1 of %2 {%2|file|files}", "%1 {%1|fichier|fichiers} sur %2"},
    {otRangeFrom, "Von", "From", "De"},
    {otRangeTo, "Bis", "To", "À"},
    {otNoValueInRange, "%1 {%1|Zeile|Zeilen} im Zeitbereich, keine mit einem Wert der gewählten Kanäle",
     "%1 {%1|row|rows} in the time range, none with a value of the chosen channels",
     "%1 {%1|ligne|lignes} dans la plage horaire, aucune avec une valeur des canaux choisis"},
    {otLimitRaised, "--limit %1 liegt unter dem kleinsten Wert: %2 Zeilen je Datei",
     "--limit %1 is below the least: %2 rows per file", "--limit %1 est inférieur au minimum : %2 lignes par fichier"},
    {otNotDecimal, "keine Dezimalzahl: %1", "not a decimal integer: %1", "pas un entier décimal : %1"},
    {otOneCharacter, "ein Zeichen, nicht %1", "one character, not %1", "un caractère, pas %1"},
    {otNoQuoteOrBreak, "ein Zeichen, kein Anführungszeichen und kein Zeilenumbruch",
     "one character, not a quote or a line break", "un caractère, ni guillemet ni saut de ligne"},
    {otDecimalRefused,
     "ein Satzzeichen, das kein Teil einer Zahl, einer Zeit oder eines Datums sein kann (nicht - + : /), z. B. . "
     "oder ,",
     "a punctuation character that cannot be part of a number, a time or a date (not - + : /), e.g. . or ,",
     "un signe de ponctuation qui ne peut faire partie d’un nombre, d’une heure ou d’une date (ni - + : /), par "
     "ex. . ou ,"},
    {otDelimiterRefused,
     "ein Zeichen, das keine Zeit und kein Wert enthält: kein Buchstabe, keine Ziffer, kein Leerzeichen, keins von "
     "- + . : und kein Steuerzeichen außer TAB (z. B. , ; | oder TAB)",
     "a character that no time or value holds: not a letter, a digit, a space, one of - + . : or a control "
     "character but TAB (e.g. , ; | or TAB)",
     "un caractère qu’aucune heure ni valeur ne contient : ni lettre, ni chiffre, ni espace, ni - + . : ni "
     "caractère de contrôle sauf TAB (par ex. , ; | ou TAB)"},
    {otExpectedFiles, "erwartet: INPUT OUTPUT (oder --out-dir DIR INPUT...)",
     "expected INPUT OUTPUT (or --out-dir DIR INPUT...)", "attendu : INPUT OUTPUT (ou --out-dir DIR INPUT...)"},
    {otJobsNeedOutDir, "--jobs braucht --out-dir", "--jobs needs --out-dir", "--jobs demande --out-dir"},
    {otNotATime,
     "%1: '%2' ist keine Zeit (%3, 2024-03-05 14:07:09, 2024-03-05T14:07:09.250, 2024-03-05, +90s, +1h30m, +2d)",
     "%1: '%2' is not a time (%3, 2024-03-05 14:07:09, 2024-03-05T14:07:09.250, 2024-03-05, +90s, +1h30m, +2d)",
     "%1 : '%2' n’est pas une heure (%3, 2024-03-05 14:07:09, 2024-03-05T14:07:09.250, 2024-03-05, +90s, +1h30m, +2d)"},
    {otRangeEmpty, "--to '%1' liegt nicht nach --from '%2': der Bereich enthält keine Zeile",
     "--to '%1' is not after --from '%2': the range holds no row",
     "--to '%1' n’est pas après --from '%2' : la plage ne contient aucune ligne"},
    {otSeparatorsSame, "--delimiter und --decimal müssen verschieden sein", "--delimiter and --decimal must differ",
     "--delimiter et --decimal doivent différer"},
    {otNotExpected, "hier nicht erwartete Argumente: %1", "arguments not expected here: %1",
     "arguments inattendus ici : %1"},
    {otRunHelp, "'%1 --help' zeigt die Verwendung.", "Run '%1 --help' for usage.", "'%1 --help' en montre l’usage."},
    {otChannelsEmpty, "eine leere Liste wählt keinen Kanal: Nummern, wie info sie zeigt, z. B. 1,3,5-8",
     "an empty list chooses no channel: numbers as info lists them, e.g. 1,3,5-8",
     "une liste vide ne choisit aucun canal : des numéros comme info les montre, p. ex. 1,3,5-8"},
    {otSelectNamesFile,
     "'%1' ist eine Datei, kein Muster: ein Muster je --select, in Anführungszeichen ('Kessel*/Temp*'), "
     "die Eingaben für sich",
     "'%1' names a file, not a pattern: one pattern per --select, quoted ('Kessel*/Temp*'), the inputs apart",
     "'%1' est un fichier, pas un motif : un motif par --select, entre guillemets ('Kessel*/Temp*'), "
     "les entrées à part"},
    {otPatternMatchedNothing, "--select '%1' passt zu keinem Kanal (andere Muster schon)",
     "--select '%1' matched no channel (other patterns did)",
     "--select '%1' ne correspond à aucun canal (d’autres motifs, si)"},

    // Packaging and installation (400..499).

    // Definitions the rows cannot be read by, inputs that change, bounds (500..599).
    {otEndDefinitions,
     "bei Block %1 passen die Kanaldefinitionen nicht zu den Zeilen (%3); die Zeilen ab dort wurden nicht gelesen, "
     "%2 {%2|Zeile|Zeilen} davor {%2|wurde|wurden} übernommen",
     "at block %1 the channels' definitions do not fit the rows (%3); the rows from there on were not read, %2 "
     "{%2|row|rows} before it {%2|was|were} kept",
     "au bloc %1, les définitions des canaux ne correspondent pas aux lignes (%3) ; les lignes suivantes n’ont pas "
     "été lues, %2 {%2|ligne précédente a été conservée|lignes précédentes ont été conservées}"},
    {otWidthDisagrees, "%1 {%1|Kanal|Kanäle}, %2 {%2|Sensorname|Sensornamen}",
     "%1 {%1|channel|channels}, %2 {%2|sensor name|sensor names}",
     "%1 {%1|canal|canaux}, %2 {%2|nom de capteur|noms de capteurs}"},
    {otChannelsChange, "die Kanäle ändern sich nach Beginn der Zeilen: %1 {%1|Kanal|Kanäle}, dann %2",
     "the channels change after the rows began: %1 {%1|channel|channels}, then %2",
     "les canaux changent après le début des lignes : %1 {%1|canal|canaux}, puis %2"},
    {otShortDefinitions, "Kanaldefinitionen widersprüchlich", "Channel definitions inconsistent",
     "Définitions des canaux incohérentes"},
    {otInputReplaced, "ist nicht mehr die eingelesene Datei (eine andere trägt jetzt ihren Namen)",
     "is no longer the file that was scanned (another file has its name now)",
     "n’est plus le fichier analysé (un autre fichier porte maintenant son nom)"},
    {otInputRedefined, "wurde nach dem Einlesen geändert: ihre Kanäle sind nicht die gelisteten",
     "changed after it was scanned: its channels are not the ones listed",
     "a changé après l’analyse : ses canaux ne sont pas ceux de la liste"},
    {otDefinitionsTooLarge, "die Namen der Kanäle belegen mehr als %1 Bytes",
     "the channels' names take more than %1 bytes", "les noms des canaux occupent plus de %1 octets"},
    {otImplausibleSkipped,
     "Datenblöcke vorzeitig beendet durch eine Zeilenzeit außerhalb von 2000 bis 2099: %1, %2 {%2|Byte|Bytes} "
     "übersprungen",
     "data blocks ended early by a row time outside 2000 to 2099: %1, with %2 {%2|byte|bytes} skipped",
     "blocs de données terminés tôt par une heure de ligne hors de 2000 à 2099 : %1, %2 {%2|octet|octets} "
     "{%2|ignoré|ignorés}"},
    {otFirstInFileOrder, "Erste Zeile der Datei", "First row in file order", "Première ligne du fichier"},
    {otBeforeChannels, "Blöcke vor dem Modulblock übersprungen (sie gehören zu keinem Kanal): %1",
     "blocks before the module block skipped (they belong to no channel): %1",
     "blocs avant le bloc des modules ignorés (ils n’appartiennent à aucun canal) : %1"},
    {otOtherSeriesFiles,
     "Dateien dieser Reihe, die nicht dieser Lauf geschrieben hat (ein früherer), liegen daneben: %1 (%2)",
     "files of this series that this run did not write (an earlier run's) lie beside it: %1 (%2)",
     "des fichiers de cette série que cette exécution n’a pas écrits (d’une exécution antérieure) sont à côté : %1 "
     "(%2)"},
    {otShortOtherSeries, "Ältere Dateien der Reihe daneben", "Older files of the series beside it",
     "Fichiers plus anciens de la série à côté"},
    {otModulesTwiceByNames,
     "ein Modulblock kam zweimal gleich und wurde einmal gelesen (%1 {%1|Kanal|Kanäle}); die Sensornamen zählen %2 "
     "{%2|Kanal|Kanäle}",
     "a modules block came twice, byte for byte, and was read once (%1 {%1|channel|channels}); the sensor names count "
     "%2 "
     "{%2|channel|channels}",
     "un bloc de modules est venu deux fois à l’identique et a été lu une fois (%1 {%1|canal|canaux}) ; les noms de "
     "capteurs "
     "comptent %2 {%2|canal|canaux}"},
    {otModulesTwiceByRows,
     "ein Modulblock kam zweimal gleich und wurde einmal gelesen (%1 {%1|Kanal|Kanäle}); die Zeilen haben die Breite "
     "von %2 "
     "{%2|Kanal|Kanälen}",
     "a modules block came twice, byte for byte, and was read once (%1 {%1|channel|channels}); the rows are %2 "
     "{%2|channel|channels} wide",
     "un bloc de modules est venu deux fois à l’identique et a été lu une fois (%1 {%1|canal|canaux}) ; les lignes ont "
     "la "
     "largeur de %2 {%2|canal|canaux}"},
    {otModulesUnwritable,
     "ein voller Modulblock gliche dem vorigen und würde als Wiederholung gelesen; er kann so nicht geschrieben "
     "werden",
     "a full modules block would equal the one before and be read as a repeat; it cannot be written so",
     "un bloc de modules plein serait identique au précédent et lu comme une répétition ; il ne peut pas être "
     "écrit ainsi"},
    // Settings file bounds and text hygiene (700..799).
    {otSettingsNotRead, "Einstellungen nicht gelesen (%1); es gelten die Voreinstellungen",
     "settings not read (%1); the defaults are in force",
     "paramètres non lus (%1) ; les valeurs par défaut s’appliquent"},
    {otSettingsTooLarge, "größer als %1 Bytes: %2 Bytes", "larger than %1 bytes: %2 bytes",
     "plus de %1 octets : %2 octets"},
    {otNotRegularFile, "keine gewöhnliche Datei, sondern %1", "not a regular file but %1",
     "pas un fichier ordinaire mais %1"},
    {otKindFolder, "ein Ordner", "a folder", "un dossier"},
    {otKindFifo, "eine benannte Pipe", "a named pipe", "un tube nommé"},
    {otKindDevice, "ein Gerät", "a device", "un périphérique"},
    {otKindSocket, "ein Socket", "a socket", "un socket"},
    {otKindOther, "eine Sonderdatei", "a special file", "un fichier spécial"},
    {otStartTimeOutOfRange, "außerhalb des Bereichs 30.12.1899 bis 31.12.9999 (gespeichert: %1)",
     "out of the range 1899-12-30 to 9999-12-31 (stored: %1)",
     "hors de la plage du 30/12/1899 au 31/12/9999 (valeur enregistrée : %1)"},
    // Whole output files and batches (600..699).
    {otNotWritten, "%1 nicht geschrieben; eine frühere Datei dieses Namens bleibt unverändert",
     "%1 not written; an earlier file of that name is untouched",
     "%1 non écrit ; un fichier antérieur de ce nom reste intact"},
    {otFinishedBefore, "davor fertiggestellte Dateien: %1", "files finished before it: %1",
     "fichiers terminés avant : %1"},
    {otKeptRows, "%1 enthält {%2|die eine Zeile|die %2 Zeilen} vor Block %3",
     "%1 holds the %2 {%2|row|rows} before block %3", "%1 contient {%2|la|les} %2 {%2|ligne|lignes} avant le bloc %3"},
    {otKeptRowsSeries, "%1 … %2 (%3 Dateien) enthalten {%4|die eine Zeile|die %4 Zeilen} vor Block %5",
     "%1 … %2 (%3 files) hold the %4 {%4|row|rows} before block %5",
     "%1 … %2 (%3 fichiers) contiennent {%4|la|les} %4 {%4|ligne|lignes} avant le bloc %5"},
    {otOutputsMeet, "%1 und %2 würden beide %3 schreiben", "%1 and %2 would both write %3",
     "%1 et %2 écriraient tous deux %3"},
    {otInputInOutputs, "die Ausgabe von %2 würde die Eingabe %1 überschreiben",
     "the output of %2 would overwrite the input %1", "la sortie de %2 écraserait l’entrée %1"},
    {otSeriesHoldsInput, "ist die Eingabedatei und ein Name der Ausgabereihe von %1; nichts wurde geschrieben",
     "is the input file and a name of the output series of %1; nothing was written",
     "est le fichier d’entrée et un nom de la série de sortie de %1 ; rien n’a été écrit"},
    {otNamesTooLong,
     "Folgedateien bräuchten Namen bis %1 (%2 Bytes), länger als die %3 Bytes, die ein Name in diesem Ordner haben "
     "darf; nichts wurde geschrieben",
     "continuation files would need names up to %1 (%2 bytes), longer than the %3 bytes a name may have in this "
     "folder; nothing was written",
     "des fichiers de suite demanderaient des noms jusqu’à %1 (%2 octets), plus longs que les %3 octets permis dans "
     "ce dossier ; rien n’a été écrit"},
    {otReplacedFiles, "Folgedateien, die vor diesem Lauf hier lagen, wurden ersetzt: %1 (%2)",
     "continuation files that lay here before this run were replaced: %1 (%2)",
     "des fichiers de suite présents avant cette exécution ont été remplacés : %1 (%2)"},
    {otShortReplaced, "Frühere Dateien der Reihe ersetzt", "Earlier files of the series replaced",
     "Fichiers antérieurs de la série remplacés"},
    {otSeriesThere,
     "Folgedateien dieser Reihe liegen schon hier und könnten ersetzt werden: %1 (%2); nichts wurde geschrieben",
     "continuation files of this series lie here already and could be replaced: %1 (%2); nothing was written",
     "des fichiers de suite de cette série sont déjà là et pourraient être remplacés : %1 (%2) ; rien n’a été "
     "écrit"},
    {otOneStream,
     "keine gewöhnliche Datei: alle Zeilen gingen in diesen einen Strom, die Zeilengrenze galt hier nicht (keine "
     "Folgedateien)",
     "not a regular file: every row went into this one stream, the row limit did not apply here (no continuation "
     "files)",
     "pas un fichier ordinaire : toutes les lignes sont allées dans ce seul flux, la limite de lignes ne s’est pas "
     "appliquée ici (aucun fichier de suite)"},
    {otSeriesReplaceAsk,
     "%1 und Dateien seiner Reihe, die dort liegen (%2), können ersetzt werden.\nMöchten Sie fortfahren?",
     "%1 and files of its series that lie there (%2) may be replaced.\nDo you want to go on?",
     "%1 et des fichiers de sa série qui s’y trouvent (%2) peuvent être remplacés.\nVoulez-vous continuer ?"},

    // The window's room, checked input, carried-over selection, tips (800..849).
    {otTickedShownOf, "%1 von %2 {%2|Kanal|Kanälen} gewählt, %3 angezeigt",
     "%1 of %2 {%2|channel|channels} ticked, %3 shown",
     "%1 {%1|voie cochée|voies cochées} sur %2, %3 {%3|affichée|affichées}"},
    {otLastSelection, "Letzte Auswahl", "Last selection", "Dernière sélection"},
    {otLastSelectionTip, "Wählt die Kanäle der letzten Teilung (nach Modul und Sensor) und übernimmt ihren Zeitbereich",
     "Ticks the last split's channels (by module and sensor) and takes its time range",
     "Coche les voies de la dernière division (par module et capteur) et reprend sa plage de temps"},
    {otFilesWritten, "%1 Dateien geschrieben: %2 … %3", "%1 files written: %2 … %3", "%1 fichiers écrits : %2 … %3"},
    {otFileWritten, "geschrieben: %1", "written: %1", "écrit : %1"},
    {otTimeForms, "Eine Zeit wie %1, auch mit Millisekunden, oder ab der ersten Zeile: +90s, +15m, +1h30m, +2d",
     "A time such as %1, also with milliseconds, or from the first row: +90s, +15m, +1h30m, +2d",
     "Une heure comme %1, aussi avec millisecondes, ou depuis la première ligne : +90s, +15m, +1h30m, +2d"},
    {otFromOpen, "Leer: ab der ersten Zeile", "Empty: from the first row", "Vide : depuis la première ligne"},
    {otToOpen, "Leer: bis und mit der letzten Zeile; sonst ohne die Zeile dieser Zeit",
     "Empty: up to and with the last row; else without the row of this time",
     "Vide : jusqu’à la dernière ligne incluse ; sinon sans la ligne de cette heure"},
    {otFromHint, "erste Zeile", "first row", "première ligne"},
    {otToHint, "letzte Zeile", "last row", "dernière ligne"},
    {otLimitNotNumber, "Grössenbegrenzung: „%1“ ist keine ganze Zahl", "Limit: “%1” is not a whole number",
     "Limite : « %1 » n’est pas un nombre entier"},
    {otTipStart, "Eine Aufzeichnung öffnen und ihre Kanäle lesen", "Open a recording and list its channels",
     "Ouvrir un enregistrement et lister ses voies"},
    {otTipExit, "Das Programm beenden; eine laufende Arbeit wird abgebrochen",
     "Close the program; a running pass is stopped", "Quitter le programme ; un travail en cours est arrêté"},
    {otTipContinue, "Die gewählten Kanäle im Zeitbereich in eine neue Datei schreiben (.qel oder .csv)",
     "Write the ticked channels within the time range to a new file (.qel or .csv)",
     "Écrire les voies cochées dans la plage de temps dans un nouveau fichier (.qel ou .csv)"},
    {otTipStartTime, "Beginn der Aufzeichnung", "Start of the recording", "Début de l’enregistrement"},
    {otTipRowSpan, "Erste und letzte Zeile der Aufzeichnung und die Dauer dazwischen",
     "The recording's first and last row and the time between them",
     "Première et dernière ligne de l’enregistrement et la durée entre elles"},
    {otTipFilter, "Zeigt nur die Kanäle, deren Modul, Sensor oder Einheit jedes Wort enthält",
     "Shows only the channels whose module, sensor or unit holds every word",
     "N’affiche que les voies dont le module, le capteur ou l’unité contient chaque mot"},
    {otTipTickShown, "Jeden angezeigten Kanal wählen", "Tick every channel shown", "Cocher chaque voie affichée"},
    {otTipUntickShown, "Keinen angezeigten Kanal wählen", "Untick every channel shown",
     "Décocher chaque voie affichée"},
    {otTipInvertShown, "Die Wahl der angezeigten Kanäle umkehren", "Invert the ticks of the channels shown",
     "Inverser les coches des voies affichées"},
    {otTipPreview, "Den Verlauf des markierten Kanals zeigen", "Show the selected channel over time",
     "Afficher la voie sélectionnée dans le temps"},
    {otTipLimit, "Zeilen je Ausgabedatei, mindestens %1; darüber geht es in nummerierten Dateien weiter",
     "Rows per output file, at least %1; beyond, the output goes on in numbered files",
     "Lignes par fichier de sortie, au moins %1 ; au-delà, la sortie continue dans des fichiers numérotés"},
    {otTipProgress, "Gelesener Anteil der Eingabe und die verbleibende Zeit",
     "Share of the input read and the time left", "Part de l’entrée lue et le temps restant"},
    {otTipStatus, "Was zuletzt geschah", "What happened last", "Ce qui s’est passé en dernier"},
    {otNoChannelTicked, "Kein Kanal gewählt: mindestens einen anhaken", "No channel is ticked: tick at least one",
     "Aucune voie cochée : cochez-en au moins une"},
    {otEstimate, "≈ %1 {%1|Zeile|Zeilen} → %2 {%2|Datei|Dateien}", "≈ %1 {%1|row|rows} → %2 {%2|file|files}",
     "≈ %1 {%1|ligne|lignes} → %2 {%2|fichier|fichiers}"},
    {otEstimateTip,
     "Geschätzt aus dem Einlesen: die Zeilen mit einem Wert der gewählten Kanäle im Zeitbereich, gleichmäßig über die "
     "Zeit verteilt gedacht; eine .qel-Datei nimmt etwa %1 Zeilen, ein CSV-Export schreibt eine Datei",
     "Estimated from the scan: the rows with a value of the ticked channels in the time range, taken as spread "
     "evenly over time; a .qel file takes about %1 rows, a CSV export writes one file",
     "Estimé d’après l’analyse : les lignes avec une valeur des voies cochées dans la plage horaire, supposées "
     "réparties régulièrement dans le temps ; un fichier .qel prend environ %1 lignes, un export CSV écrit un "
     "fichier"},
    {otHiddenTicked, "%1 {%1|gewählter Kanal ist|gewählte Kanäle sind} vom Filter verborgen",
     "%1 {%1|ticked channel is|ticked channels are} hidden by the filter",
     "%1 {%1|voie cochée est masquée|voies cochées sont masquées} par le filtre"},
    {otShowHiddenTip, "Klicken leert den Filter: jeder Kanal wird gezeigt",
     "Click to clear the filter and show every channel", "Cliquer vide le filtre : chaque voie est affichée"},
    {otOpenFolderTip, "Klicken öffnet den Ordner", "Click to open the folder", "Cliquer ouvre le dossier"},
    {otRangeNotATime, "%1: „%2“ ist keine Zeit (z. B. %3, nur das Datum, ohne Sekunden, +15m)",
     "%1: “%2” is no time (e.g. %3, the date alone, without seconds, +15m)",
     "%1 : « %2 » n’est pas une heure (p. ex. %3, la date seule, sans secondes, +15m)"},
    {otRangeOrder, "Von %1 liegt nicht vor Bis %2: der Bereich enthält keine Zeile",
     "From %1 is not before To %2: the range holds no row",
     "De %1 n’est pas avant À %2 : la plage ne contient aucune ligne"},
    {otRangeAfterLast, "keine Zeile ab %1: die letzte Zeile ist von %2", "no row from %1 on: the last row is at %2",
     "aucune ligne à partir de %1 : la dernière ligne est à %2"},
    {otRangeBeforeFirst, "keine Zeile vor %1: die erste Zeile ist von %2", "no row before %1: the first row is at %2",
     "aucune ligne avant %1 : la première ligne est à %2"},

    // The preview plot (850..899).
    {otPlotNoTicks, "Kein Kanal gewählt: die gewählten Kanäle erscheinen hier",
     "No channel ticked: the ticked channels are drawn here", "Aucune voie cochée : les voies cochées s’affichent ici"},
    {otPlotShownOf, "%1 von %2 gewählten Kanälen gezeigt", "%1 of %2 ticked channels shown",
     "%1 voies cochées sur %2 affichées"},
    {otPlotReset, "Zoom zurücksetzen", "Reset zoom", "Réinitialiser le zoom"},
    {otPlotResetTip, "Wieder die ganze Aufzeichnung zeigen (auch Doppelklick oder Pos1)",
     "Show the whole recording again (also a double-click or Home)",
     "Afficher à nouveau tout l’enregistrement (aussi double-clic ou Origine)"},
    {otPlotSave, "Speichern…", "Save…", "Enregistrer…"},
    {otPlotSaveTitle, "Bild speichern (PNG oder SVG)", "Save picture (PNG or SVG)", "Enregistrer l’image (PNG ou SVG)"},
    {otPlotSaveFailed, "Das Bild konnte nicht gespeichert werden: %1", "Saving the picture failed: %1",
     "L’enregistrement de l’image a échoué : %1"},
    {otPlotFilter, "PNG-Bild|*.png|SVG-Bild|*.svg", "PNG picture|*.png|SVG picture|*.svg",
     "Image PNG|*.png|Image SVG|*.svg"},
    {otPlotGestures,
     "Mausrad: Zeitachse zoomen · rechts ziehen oder Strg+Ziehen: verschieben · Doppelklick oder Pos1: alles",
     "Wheel: zoom the time axis · right drag or Ctrl+drag: pan · double-click or Home: everything",
     "Molette : zoomer l’axe du temps · glisser avec le bouton droit ou Ctrl+glisser : déplacer · double-clic ou "
     "Origine : tout"},
    {otPlotReading, "Details werden gelesen …", "Reading the detail …", "Lecture du détail …"},
    // 900..999: merging and the rows' digest.
    {otDigestLabel, "Prüfsumme der Zeilen", "Rows digest", "Empreinte des lignes"},
    {otDigestRows, "%1 {%1|Zeile|Zeilen}", "%1 {%1|row|rows}", "%1 {%1|ligne|lignes}"},
    {otVerifyDiffers, "zurückgelesen %1 {%1|Zeile|Zeilen} mit %2, geschrieben %3 {%3|Zeile|Zeilen} mit %4",
     "read back %1 {%1|row|rows} with %2, written %3 {%3|row|rows} with %4",
     "relu %1 {%1|ligne|lignes} avec %2, écrit %3 {%3|ligne|lignes} avec %4"},
    {otVerifyUnreadable, "nicht zurückzulesen: %1", "cannot be read back: %1", "impossible à relire : %1"},
    {otMergeSeriesGap, "%1 fehlt, aber %2 liegt da: die Reihe endet davor",
     "%1 is missing, but %2 is there: the series ends before it",
     "%1 manque, mais %2 est là : la série s’arrête avant"},
    {otMergeGivenTwice, "%1 gehört schon zu einer Reihe davor und wird einmal genommen",
     "%1 belongs to a series given before it and is taken once",
     "%1 appartient déjà à une série donnée avant et n’est pris qu’une fois"},
    {otMergeOverlap,
     "die Zeilen von %1 (%2 bis %3) und %4 (%5 bis %6) überschneiden sich; --overlap keep mischt sie nach der Zeit",
     "the rows of %1 (%2 to %3) and %4 (%5 to %6) overlap in time; --overlap keep merges them in time order",
     "les lignes de %1 (%2 à %3) et de %4 (%5 à %6) se chevauchent ; --overlap keep les fusionne dans l’ordre du "
     "temps"},
    {otMergeChannelsDiffer,
     "die Kanäle der Eingaben sind verschieden: %1 fehlt in %2, steht in %3; --channel-set union oder common",
     "the inputs' channels differ: %1 missing in %2, present in %3; see --channel-set union or common",
     "les canaux des entrées diffèrent : %1 manque dans %2, présent dans %3 ; voir --channel-set union ou common"},
    {otMergeNoCommon, "kein Kanal steht in jeder Eingabe", "no channel is in every input",
     "aucun canal n’est dans chaque entrée"},
    {otMergeNoInput, "die Ausgabe würde die Eingabe %1 überschreiben", "the output would overwrite the input %1",
     "la sortie écraserait l’entrée %1"},
    {otMergeInputEnded, "die Eingabe endet vorzeitig (%1); zusammengeführt werden nur vollständige Eingaben",
     "the input ended early (%1); a merge takes complete inputs only",
     "l’entrée se termine trop tôt (%1) ; une fusion ne prend que des entrées complètes"},
    {otMergeSeriesChanged, "andere Kanäle als die erste Datei ihrer Reihe",
     "other channels than the first file of its series", "d’autres canaux que le premier fichier de sa série"},
};

}  // namespace

// Returns the raw pattern, with marks and plural choices still in it, so a text that has them must
// go through FormatOwnText instead. The result is a copy, which the caller may keep or change
// without touching the table.
std::string OwnText(TOwnText id) {
  // A plain search from the top; if two rows had the same id, the first would win and the second
  // would never be shown.
  for (const TOwnRow& row : kOwnTexts) {
    if (row.id != id) continue;
    // The index is read afresh at each call, so a text fetched after SetLanguage follows the new
    // choice without any patching, unlike the numbered resource texts, whose slots SetLanguage has
    // to redirect one by one.
    switch (iLanguage) {
      case 1: return row.ENG;
      case 2: return row.FRA;
      // Besides index 0 this takes in -1, the value before SetLanguage has run, so a message
      // needed that early comes out in German. LoadText answers German at that stage too, and the
      // two kinds of text agree.
      default: return row.DEU;
    }
  }
  // An id without a row ends here and gives the same empty string as otNone. FormatOwnText then
  // has no marks to fill and returns an empty string as well, whatever the arguments, so a
  // forgotten row shows up as a blank message and not as a failure.
  return std::string();
}

namespace {

// Whether a count takes the singular in the language in force: one in German
// and English; zero and one in French. A count is the argument's digits (a
// grouped "172 800" too); an argument without a leading digit takes the plural.
bool TakesSingular(const std::string& sCount) {
  // The empty test comes first because the two comparisons read the first character. Arguments
  // need not be counts: a file name such as "a1.qel" stops here, although its digits alone would
  // read as 1. A sign stops here too, so "-1" takes the plural.
  if (sCount.empty() || sCount[0] < '0' || sCount[0] > '9') return false;
  std::string digits;
  // Digits are gathered over the whole argument rather than up to the first separator: "1 000"
  // must become "1000" and take the plural, while a scan that stopped at the space would see a
  // single 1.
  for (const char c : sCount) {
    // The range test drops whatever groups the digits, be it a space, a point or a multi-byte
    // UTF-8 space. The bytes of such a character lie outside '0' to '9' whether char is signed or
    // not, so no decoding is needed.
    if (c >= '0' && c <= '9') digits += c;
  }
  // Comparing text instead of converting it to a number keeps long counts free of overflow. "0"
  // gives "0 rows" in English but "0 ligne" in French. The match is exact, so "01" counts as a
  // plural.
  return digits == "1" || (iLanguage == 2 && digits == "0");
}

// Resolves every "{%N|singular|plural}" of text by argument N.
std::string ChoosePluralForms(std::string text, const std::vector<std::string>& args) {
  // Position from which the next choice is sought. It only moves forward, past what has been
  // settled, so the loop ends after as many rounds as the text has choices.
  size_t at = 0;
  // A choice is known by the two characters "{%", so bars elsewhere do no harm: the file filter in
  // otPlotFilter, "PNG picture|*.png|SVG picture|*.svg", passes through untouched. A pattern
  // therefore cannot show a literal "{%" followed by two bars and a closing brace.
  while ((at = text.find("{%", at)) != std::string::npos) {
    // The trace for otTickedOf in English, "%1 of %2 {%2|channel|channels}": the brace is found at
    // 9, this bar at 12, the second at 20 and the closing brace at 29.
    const size_t bar = text.find('|', at);
    // A failed search is handed on as npos and not searched from: npos + 1 wraps to 0, and the
    // next find would start again at the beginning of the text and could hit a bar in front of the
    // choice.
    const size_t second = bar == std::string::npos ? bar : text.find('|', bar + 1);
    // The first closing brace after the second bar ends the choice, so neither form may contain a
    // brace of that kind, and the singular form may not contain a bar. Choices cannot be nested
    // for the same reason.
    const size_t end = second == std::string::npos ? second : text.find('}', second + 1);
    // This one test covers all three searches, since a missing bar has already been carried into
    // end as npos. Leaving the loop also leaves any later choice unresolved. A row must therefore
    // give each choice two bars and a brace, or the raw notation reaches the user.
    if (end == std::string::npos) break;  // not a choice: left as it stands
    // Skips the two characters "{%" and reads the number up to the bar, where atoi stops by
    // itself. Without digits atoi gives 0, which the range test in the next line turns into the
    // plural. For "{%2|channel|channels}" n is 2.
    const size_t n = static_cast<size_t>(std::atoi(text.c_str() + at + 2));
    // Marks count from 1 and the vector from 0, hence n - 1. The range tests must stand before the
    // access: they keep 0 and a number beyond the arguments passed from indexing the vector, and
    // the choice then falls to the plural.
    const bool bOne = n >= 1 && n <= args.size() && TakesSingular(args[n - 1]);
    // Both lengths leave out the delimiters. With the bars at 12 and 20 and the brace at 29, the
    // singular is 7 characters from 13, "channel", and the plural 8 characters from 21,
    // "channels". Either form may be worded quite differently or drop the number: German
    // otKeptRows has "die eine Zeile" against "die %2 Zeilen".
    const std::string form = bOne ? text.substr(bar + 1, second - bar - 1) : text.substr(second + 1, end - second - 1);
    // Replaces the whole choice with both braces, hence end + 1 - at. In the example 21 characters
    // from 9 give way to "channels", which leaves "%1 of %2 channels". The positions found in this
    // round are stale from here on.
    text.replace(at, end + 1 - at, form);
    // Goes on behind the inserted form, so its text is not searched again. In the example the
    // position becomes 17, the end of the text, and the next search finds nothing. A form may
    // still hold a plain mark such as "%4", because FormatOwnText fills those later.
    at += form.size();
  }
  return text;
}

}  // namespace

// Builds the finished message from a pattern and its arguments, which must come in the order of
// the mark numbers, not in the order in which one language shows them. otKeptRows in German with
// "a.qel", "1" and "7" gives "a.qel enthält die eine Zeile vor Block 7"; with "3" in the second
// place it gives "a.qel enthält die 3 Zeilen vor Block 7". Too few arguments do not fail: their
// marks stay visible in the text.
std::string FormatOwnText(TOwnText id, std::initializer_list<std::string> args) {
  // An initializer_list has no index operator, and both the plural choice and the marks reach for
  // arguments by number, so the arguments are copied into a vector first.
  const std::vector<std::string> values(args);
  // The plural must be settled while the pattern still holds nothing but table text. Were the
  // arguments put in first, a file name with "{%1|a|b}" in it would be cut down as if it were a
  // choice, and the count would be harder to tell from the words around it.
  const std::string form = ChoosePluralForms(OwnText(id), values);
  // One pass over the form: an argument's own "%2" (a file name may hold
  // one) is never taken for a mark.
  std::string text;
  // Walks byte by byte, which is enough for UTF-8: the percent sign is a single byte that does not
  // occur inside a multi-byte character, so no letter can be mistaken for a mark or split by one.
  for (size_t i = 0; i < form.size(); ++i) {
    // The bounds test comes first, so a percent sign at the very end is not followed by a read
    // past the text; it gives 0, like any other character. For a mark n is the digit's value. A
    // character below '0' gives a negative difference, which the cast turns into a huge number: in
    // otTimeLeft, "%1 %, %2 left", the comma after the second percent sign gives -4 and so fails
    // the test for 9 below.
    const size_t n = i + 1 < form.size() && form[i] == '%' ? static_cast<size_t>(form[i + 1] - '0') : 0;
    // Accepts one digit from 1 to 9 that has an argument behind it. "%0" and a mark beyond the
    // arguments are copied as they stand, and "%12" means argument 1 followed by the character 2,
    // so a message can take nine arguments at most. With "42" and "3 min", otTimeLeft in English
    // becomes "42 %, 3 min left".
    if (n >= 1 && n <= 9 && n <= values.size()) {
      // The argument goes to the output and not into the pattern, so the loop never comes across
      // it. The same mark may appear several times and gets the same argument each time.
      text += values[n - 1];
      // A mark is two characters long: this step moves from the percent sign to the digit, and the
      // loop's own step moves past it. Without it the digit would be printed after the argument.
      ++i;
    } else {
      // Also takes a percent sign that starts no mark, so the table writes a percentage with a
      // plain sign and needs no escape for it.
      text += form[i];
    }
  }
  return text;
}

// Says in words why a path was turned down, by putting the name of its kind into a sentence. The
// file type must match a constant exactly; both sorts of device share one wording, and a value
// outside the list becomes "a special file". That includes a regular file, which has no case here,
// so the caller has to rule it out before calling.
std::string NotRegularFileText(uint32_t fileType) {
  const TOwnText kind = fileType == os::kTypeFolder                                           ? otKindFolder
                        : fileType == os::kTypeFifo                                           ? otKindFifo
                        : fileType == os::kTypeCharDevice || fileType == os::kTypeBlockDevice ? otKindDevice
                        : fileType == os::kTypeSocket                                         ? otKindSocket
                                                                                              : otKindOther;
  // Both parts are looked up in the same language, and the kinds are stored with their article so
  // that they fit the sentence as they are: a pipe gives "not a regular file but a named pipe" in
  // English. OwnText is enough for the kind, since those rows hold no marks.
  return FormatOwnText(otNotRegularFile, {OwnText(kind)});
}

}  // namespace qel
