// Texts of this program beyond the family's: messages, labels and warnings of
// the features the family's program does not have. They live apart from the
// family's translation table (LanguageText.h), which stays as the family has
// it, and follow the same language index: 0 German, 1 English, 2 French
// (German before SetLanguage has run, as LoadText answers then).
//
// Thread affinity: read-only after start-up; any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace qel {

// Numbered in blocks by feature, so that each feature adds its own rows.
enum TOwnText : uint32_t {
  otNone = 0,
  // 100..199: causes of failures and early ends of an input.
  otNotARecordFile = 100,  // %1: one of the three reasons below
  otNoHeaderBlock = 101,
  otWrongSignature = 102,
  otDamagedHeader = 103,
  otIsTheInput = 104,       // an output that is the input file
  otDamagedBlock = 105,     // %1 block number, %2 block type
  otTooManyChannels = 106,  // %1 the most channels a list holds
  otStopped = 107,
  otWarning = 108,  // the word before a warning on stderr
  // How an input ended early: %1 byte, %2 file size, %3 blocks, %4 rows,
  // %5 (read error) the system's text.
  otEndCutOff = 110,
  otEndDamaged = 111,
  otEndReadError = 112,
  otTrailingBytes = 113,  // %1 bytes after a complete stream
  // The window's short line beside the status line.
  otShortCutOff = 120,
  otShortDamaged = 121,
  otShortReadError = 122,
  // 200..299: channel finding, statistics, preview and progress in the window.
  otFilterHint = 200,    // placeholder of the channel filter
  otTickedOf = 201,      // %1 of %2 channels ticked
  otTickShown = 202,     // button: tick the shown channels
  otUntickShown = 203,   // button: untick the shown channels
  otInvertShown = 204,   // button: invert the ticks of the shown channels
  otTickModule = 205,    // menu: tick every channel of module %1
  otUntickModule = 206,  // menu: untick every channel of module %1
  otFilled = 207,        // column: filled cells
  otMin = 208,           // column: smallest value
  otMax = 209,           // column: largest value
  otTrend = 210,         // column: the envelope as a sparkline
  otRowSpan = 211,       // first row %1, last row %2, duration %3
  otPreview = 212,       // button: show the preview plot
  otTimeLeft = 213,      // progress: %1 share in per cent, %2 time left
  otDropRefused = 214,   // something else than one record file was dropped
  otDragToRange = 215,   // the plot's hint: dragging sets the time range
  otFirstRow = 216,      // label: the earliest row's time
  otLastRow = 217,       // label: the latest row's time
  otDuration = 218,      // label: from the first to the last row
  // 300..399: time ranges, CSV export and many files.
  otNoRowInRange = 300,      // an output without rows: none lies in the time range
  otNoChannelMatches = 301,  // --select found no channel in a file
  otFilesDone = 302,         // %1 of %2 files done
  otRangeFrom = 303,         // label of the range's start
  otRangeTo = 304,           // label of the range's end
  otNoValueInRange = 305,    // %1 rows in the time range, none with a value of a chosen channel
  otLimitRaised = 306,       // %1 the limit given, %2 the least
  // Usage errors of the console tool.
  otNotDecimal = 320,    // %1 the text given
  otOneCharacter = 321,  // %1 how many characters were given
  otNoQuoteOrBreak = 322,
  otDecimalRefused = 323,
  otDelimiterRefused = 324,
  otExpectedFiles = 325,
  otJobsNeedOutDir = 326,
  otNotATime = 327,    // %1 the option, %2 the text, %3 a time in the notation in force
  otRangeEmpty = 328,  // %1 --to's text, %2 --from's text
  otSeparatorsSame = 329,
  otNotExpected = 330,            // %1 the arguments
  otRunHelp = 331,                // %1 the program
  otChannelsEmpty = 340,          // --channels '' chooses nothing
  otSelectNamesFile = 341,        // %1 a --select value that names a file
  otPatternMatchedNothing = 342,  // %1 a --select pattern that matched no channel of a file, while others did
  // 500..599: definitions the rows cannot be read by, inputs that change, bounds.
  otEndDefinitions = 500,       // %1 block, %2 rows kept, %3 what disagrees (one of the two below)
  otWidthDisagrees = 501,       // %1 channels, %2 sensor names
  otChannelsChange = 502,       // %1 channels, then %2
  otShortDefinitions = 503,     // the window's short line
  otInputReplaced = 504,        // the name now holds another file than the one scanned
  otInputRedefined = 505,       // the file's channels are not those scanned
  otDefinitionsTooLarge = 506,  // %1 bytes
  otImplausibleSkipped = 508,   // %1 data blocks, %2 bytes
  otFirstInFileOrder = 509,     // label: the first row's time in file order
  otBeforeChannels = 510,       // %1 blocks before the module block
  otOtherSeriesFiles = 511,     // %1 how many, %2 their names
  otShortOtherSeries = 512,     // the window's short line for them
  // A modules block read once as a repeat that the sensor names or the rows
  // show to have been meant twice: %1 channels read, %2 with it twice.
  otModulesTwiceByNames = 513,
  otModulesTwiceByRows = 514,
  otModulesUnwritable = 515,  // a full modules block that would read back as a repeat
  // 700..799: settings file bounds and text hygiene.
  otSettingsNotRead = 700,   // %1 why the settings file was not read
  otSettingsTooLarge = 701,  // %1 the most bytes read, %2 the file's size in bytes
  otNotRegularFile = 702,    // %1 what it is instead (one of the five below)
  otKindFolder = 703,
  otKindFifo = 704,
  otKindDevice = 705,
  otKindSocket = 706,
  otKindOther = 707,
  otStartTimeOutOfRange = 710,  // %1 the start time block's value, days since 1899-12-30
  // 600..699: whole output files and batches.
  otNotWritten = 600,        // %1 an output that failed: not moved to its name
  otFinishedBefore = 601,    // %1 the number of output files finished before it
  otOutputsMeet = 602,       // %1 and %2 inputs whose outputs share the name %3
  otInputInOutputs = 603,    // %1 an input that the output series of %2 would overwrite
  otKeptRows = 604,          // %1 the output kept, %2 its rows, %3 the damaged block
  otKeptRowsSeries = 605,    // %1 the first, %2 the last output, %3 how many, %4 rows, %5 block
  otSeriesHoldsInput = 610,  // after a name of the series: it is the input; %1 the first output
  otNamesTooLong = 611,      // %1 the longest continuation name, %2 its bytes, %3 the folder's limit
  otReplacedFiles = 612,     // %1 how many continuation files of an earlier run were replaced, %2 their names
  otShortReplaced = 613,     // the window's short line for them
  otSeriesThere = 614,       // refused before writing: %1 how many continuation files lie there, %2 their names
  otOneStream = 615,         // an output that is no regular file took every row past the limit
  otSeriesReplaceAsk = 616,  // the save dialog: %1 the chosen file, %2 continuation files beside it
  // 400..499: packaging and installation.
  // 800..849: the window's room, checked input, carried-over selection, tips.
  otTickedShownOf = 800,  // %1 ticked of %2 channels, %3 shown by the filter
  otLastSelection = 801,  // button: the last split's channels and range
  otLastSelectionTip = 802,
  otFilesWritten = 803,    // %1 how many, %2 the first's name, %3 the last's
  otFileWritten = 804,     // %1 the one file's name
  otTimeForms = 805,       // %1 a time in the notation in force
  otFromOpen = 806,        // what an empty "from" means
  otToOpen = 807,          // what an empty "to" means
  otFromHint = 808,        // placeholder of "from"
  otToHint = 809,          // placeholder of "to"
  otLimitNotNumber = 810,  // %1 the limit's text
  otTipStart = 820,
  otTipExit = 821,
  otTipContinue = 822,
  otTipStartTime = 823,
  otTipRowSpan = 824,
  otTipFilter = 825,
  otTipTickShown = 826,
  otTipUntickShown = 827,
  otTipInvertShown = 828,
  otTipPreview = 829,
  otTipLimit = 830,  // %1 the least limit
  otTipProgress = 831,
  otTipStatus = 832,
  // The line beside Next: why it is off, else what it will write.
  otNoChannelTicked = 840,   // Next is off: no channel ticked
  otEstimate = 841,          // %1 rows, %2 files, as the scan lets them be told
  otEstimateTip = 842,       // %1 the limit
  otHiddenTicked = 843,      // %1 ticked channels the filter hides
  otShowHiddenTip = 844,     // a click clears the filter
  otOpenFolderTip = 845,     // a click on the files written opens their folder
  otRangeNotATime = 846,     // %1 the field's caption, %2 its text, %3 a time in the notation in force
  otRangeOrder = 847,        // %1 from, %2 to: from is not before to
  otRangeAfterLast = 848,    // %1 from, %2 the last row's time
  otRangeBeforeFirst = 849,  // %1 to, %2 the first row's time
  // 850..899: the preview plot.
  otPlotNoTicks = 850,   // the hint where no channel is ticked
  otPlotShownOf = 851,   // %1 lanes shown of %2 ticked channels
  otPlotReset = 852,     // button: the whole recording again
  otPlotResetTip = 853,  // its tip, with the other ways
  otPlotSave = 854,      // button: save the picture
  otPlotSaveTitle = 855,
  otPlotSaveFailed = 856,  // %1 the file and the reason
  otPlotFilter = 857,      // the save dialog's file kinds, label|pattern|...
  otPlotGestures = 858,    // the plot's tip after otDragToRange
  otPlotReading = 859,     // a detail read runs
  // 900..999: merging and the rows' digest.
  otDigestLabel = 900,          // the info table's line of the rows' digest
  otDigestRows = 901,           // %1 rows the digest took
  otVerifyDiffers = 902,        // %1 rows read back, %2 their digest, %3 rows written, %4 their digest
  otVerifyUnreadable = 903,     // %1 why the file cannot be read back
  otMergeSeriesGap = 910,       // %1 the missing continuation file, %2 a later one that lies there
  otMergeGivenTwice = 911,      // %1 an input that another input's series holds already
  otMergeOverlap = 912,         // %1 file, %2 its first row, %3 its last; %4..%6 the same of the other
  otMergeChannelsDiffer = 913,  // %1 the channels, %2 the input that lacks them, %3 the input that has them
  otMergeNoCommon = 914,        // no channel in every input
  otMergeNoInput = 915,         // the input among the names of the output's series: %1 the input
  otMergeInputEnded = 916,      // %1 how the input ended
  otMergeSeriesChanged = 917,   // a file of a series whose channels are not those of its first file
};

// The text in the language in force (UTF-8); "" for an unknown number.
std::string OwnText(TOwnText id);
// OwnText with "%1", "%2", ... replaced by the arguments in order. A text's
// "{%N|singular|plural}" becomes the form argument N's count takes in the
// language in force ("{%1|Kanal|Kanäle}"; French: 0 and 1 take the singular).
std::string FormatOwnText(TOwnText id, std::initializer_list<std::string> args);
// "not a regular file but a named pipe", for a file of that st_mode & S_IFMT.
std::string NotRegularFileText(uint32_t fileType);

}  // namespace qel
