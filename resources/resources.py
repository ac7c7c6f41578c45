"""The program's resources: the one place that says what they hold.

resources/generate.py turns this into the resource script of the Windows
program and into the table the Linux program reads. The numbers are fixed:
language files refer to them.
"""

class ID:
    """The numbers the code names. resources/generate.py writes each into the
    generated header resource_ids.h as a constant of that name, and the
    tables below use them: every such number is written here once."""

    # Images, menus, accelerators and dialogs.
    kProgramIconId = 101
    # The rows' icons, in the order of their images (PeriodImage).
    kEndedPeriodIconId = 103
    kCurrentPeriodIconId = 104
    kUncleanPeriodIconId = 105
    kMainMenuId = 102
    kAcceleratorsId = 103
    kLinkCursorId = 103
    kContextMenuId = 104
    kPropertiesTemplateId = 105
    kExceptionDialogId = 107
    kToolbarBitmapId = 110
    kAdvancedOptionsTemplateId = 111
    kAboutTemplateId = 112
    kAscendingArrowBitmapId = 133
    kDescendingArrowBitmapId = 134
    kColumnSettingsTemplateId = 1096

    # Commands of the menus, the toolbar and the accelerators.
    kSaveSelectedCommand = 40001
    kExitCommand = 40002
    kAboutCommand = 40003
    kRefreshCommand = 40004
    kShowGridLinesCommand = 40005
    kHtmlReportAllCommand = 40006
    kSelectAllCommand = 40007
    kCopySelectedCommand = 40008
    kPropertiesCommand = 40009
    kHtmlReportSelectedCommand = 40010
    kChooseColumnsCommand = 40011
    kAutoSizeColumnsCommand = 40012
    kFindCommand = 40014
    kDeselectAllCommand = 40015
    kShowInfoTipCommand = 40022
    kAutoSizeColumnsAndHeadersCommand = 40024
    kMarkOddEvenRowsCommand = 40028
    kShowTimeInGmtCommand = 40029
    kAdvancedOptionsCommand = 40030
    kRunAsAdministratorCommand = 40033
    kSaveAllCommand = 40034
    kChooseFontCommand = 40037
    kDefaultFontCommand = 40039
    kUseNewEventLogApiCommand = 40040

    # Controls of the dialogs.
    kPropertyBoxTemplateId = 1000
    kPropertyLabelTemplateId = 1001
    kExceptionCopyButtonId = 3
    kExceptionReportEditId = 1002
    kAboutProductLineId = 1002
    kAboutHomePageLinkId = 1004
    kAboutTranslationLabelId = 1005
    kAboutTranslatorNameId = 1006
    # The combo box that the platform's combo helpers address
    # (ComboSelectedValue, ComboSelectValue): a dialog's only combo box.
    kDialogComboId = 1006
    kSourceListId = kDialogComboId
    kComputerEditId = 1008
    kFolderEditId = 1010
    kFolderButtonId = 1012
    kSleepEventsCheckId = 1013
    kArchiveFilesCheckId = 1014
    kServersEditId = 1015
    kColumnRowListId = 1001
    kMoveUpButtonId = 1003
    kMoveDownButtonId = 1004
    kColumnWidthEditId = 1005
    kShowButtonId = 1006
    kHideButtonId = 1007
    kDefaultLayoutButtonId = 1008

    # Strings the code asks for by name.
    kItemCountText = 4
    kSelectedCountText = 5
    kCreditText = 6
    kSaveDialogTitleText = 7
    kReportTitleText = 8
    kDaysText = 9
    kFolderBrowserTitleText = 10
    kLoadingProgressText = 14
    kCannotFindText = 15
    kNoFolderText = 16
    kNoLogInFolderText = 17
    kNoSystemStartText = 18
    kReadingShareText = 19
    kReadingText = 20
    # The save dialog's file types.
    kTextFileTypeText = 501
    kTabDelimitedFileTypeText = 502
    kTabularFileTypeText = 503
    kHorizontalHtmlFileTypeText = 504
    kVerticalHtmlFileTypeText = 505
    kXmlFileTypeText = 506
    kCommaDelimitedFileTypeText = 507
    # The data sources, in the order of the Advanced Options' list.
    kFirstSourceText = 551
    kSystemCrashText = 601
    # The shutdown types' texts are this number plus the type (1 restart to 5
    # unexpected shutdown).
    kShutdownTypeTextBase = 700
    # The major shutdown reasons.
    kApplicationIssueText = 801
    kHardwareIssueText = 802
    kOperatingSystemIssueText = 803
    kPowerFailureText = 804
    kSoftwareIssueText = 805
    kSystemFailureText = 806
    kPlannedText = 807
    # The column titles.
    kStartupTimeTitle = 1001
    kShutdownTimeTitle = 1002
    kDurationTitle = 1003
    kShutdownReasonTitle = 1004
    kShutdownTypeTitle = 1005
    kShutdownProcessTitle = 1006
    kShutdownCodeTitle = 1007
    kLastSystemEventTimeTitle = 1008
    kComputerNameTitle = 1009
    # The minor shutdown reasons' texts are this number plus the minor code.
    kMinorReasonTextBase = 2000


VERSION = "1.00"
VERSION_NUMBERS = (1, 0, 0, 0)

# Written into the version resource's string block 040904E4.
VERSION_STRINGS = [
    ("CompanyName", "UptimeLedger"),
    ("FileDescription", "UptimeLedger - the periods a computer was on"),
    ("FileVersion", VERSION),
    ("InternalName", "UptimeLedger"),
    ("OriginalFilename", "UptimeLedger.exe"),
    ("ProductName", "UptimeLedger"),
    ("ProductVersion", VERSION),
]

STRINGS = {
    ID.kItemCountText: "%d item(s)",
    ID.kSelectedCountText: ", %d Selected",
    ID.kCreditText: "Created by using",
    ID.kSaveDialogTitleText: "Select a filename to save",
    ID.kReportTitleText: "Startup and Shutdown Times",
    ID.kDaysText: "%d Days",
    ID.kFolderBrowserTitleText: "Choose the external event log folder:",
    ID.kLoadingProgressText: "Loading... %d",
    ID.kCannotFindText: "Cannot find \"%s\"",
    ID.kNoFolderText: "No period: the folder %s does not exist",
    ID.kNoLogInFolderText: "No period: the folder %s holds no System log to read",
    ID.kNoSystemStartText: "No period: the System log holds no system start (event 6005)",
    ID.kReadingShareText: "Reading %s... %d%%, %d events, %d periods",
    ID.kReadingText: "Reading %s... %d events, %d periods",
    ID.kTextFileTypeText: "Text File",
    ID.kTabDelimitedFileTypeText: "Tab Delimited Text File",
    ID.kTabularFileTypeText: "Tabular Text File",
    ID.kHorizontalHtmlFileTypeText: "HTML File - Horizontal",
    ID.kVerticalHtmlFileTypeText: "HTML File - Vertical",
    ID.kXmlFileTypeText: "XML File",
    ID.kCommaDelimitedFileTypeText: "Comma Delimited Text File",
    ID.kFirstSourceText: "Local Computer",
    ID.kFirstSourceText + 1: "Remote Computer",
    ID.kFirstSourceText + 2: "External Disk",
    ID.kFirstSourceText + 3: "Multiple remote computers",
    ID.kSystemCrashText: "System Crash: %s",
    ID.kShutdownTypeTextBase + 1: "Restart",
    ID.kShutdownTypeTextBase + 2: "Power Off",
    ID.kShutdownTypeTextBase + 3: "Shutdown",
    ID.kShutdownTypeTextBase + 4: "Sleep",
    ID.kShutdownTypeTextBase + 5: "Unexpected Shutdown",
    ID.kApplicationIssueText: "Application issue",
    ID.kHardwareIssueText: "Hardware issue",
    ID.kOperatingSystemIssueText: "Operating system issue",
    ID.kPowerFailureText: "Power failure",
    ID.kSoftwareIssueText: "Software issue",
    ID.kSystemFailureText: "System failure",
    ID.kPlannedText: "(Planned)",
    ID.kStartupTimeTitle: "Startup Time",
    ID.kShutdownTimeTitle: "Shutdown Time",
    ID.kDurationTitle: "Duration",
    ID.kShutdownReasonTitle: "Shutdown Reason",
    ID.kShutdownTypeTitle: "Shutdown Type",
    ID.kShutdownProcessTitle: "Shutdown Process",
    ID.kShutdownCodeTitle: "Shutdown Code",
    ID.kLastSystemEventTimeTitle: "Last System Event Time",
    ID.kComputerNameTitle: "Computer Name",
    ID.kMinorReasonTextBase + 1: "Maintenance",
    ID.kMinorReasonTextBase + 2: "Installation",
    ID.kMinorReasonTextBase + 3: "Upgrade",
    ID.kMinorReasonTextBase + 4: "Reconfigure",
    ID.kMinorReasonTextBase + 5: "Unresponsive",
    ID.kMinorReasonTextBase + 6: "Unstable",
    ID.kMinorReasonTextBase + 7: "Disk",
    ID.kMinorReasonTextBase + 8: "Processor",
    ID.kMinorReasonTextBase + 9: "Network card",
    ID.kMinorReasonTextBase + 10: "Power supply",
    ID.kMinorReasonTextBase + 11: "Unplugged",
    ID.kMinorReasonTextBase + 12: "Environment",
    ID.kMinorReasonTextBase + 13: "Driver",
    ID.kMinorReasonTextBase + 14: "Other driver event",
    ID.kMinorReasonTextBase + 15: "Blue screen crash event",
    ID.kMinorReasonTextBase + 16: "Service pack",
    ID.kMinorReasonTextBase + 17: "Hot fix",
    ID.kMinorReasonTextBase + 18: "Security patch",
    ID.kMinorReasonTextBase + 19: "Security issue",
    ID.kMinorReasonTextBase + 20: "Network connectivity",
    ID.kMinorReasonTextBase + 21: "WMI issue",
    ID.kMinorReasonTextBase + 22: "Service pack uninstallation",
    ID.kMinorReasonTextBase + 23: "Hot fix uninstallation",
    ID.kMinorReasonTextBase + 24: "Security patch uninstallation",
    ID.kMinorReasonTextBase + 25: "MMC issue",
    ID.kMinorReasonTextBase + 32: "Terminal Services",
}

# Menus: a pop-up is (text, [items]); a command is (text, id); None is a
# separator. "\t" starts the accelerator label.
SAVE_SELECTED = ("&Save Selected Items\tCtrl+S", ID.kSaveSelectedCommand)
COPY_SELECTED = ("&Copy Selected Items\tCtrl+C", ID.kCopySelectedCommand)
PROPERTIES = ("&Properties\tAlt+Enter", ID.kPropertiesCommand)
CHOOSE_COLUMNS = ("Choose Colum&ns", ID.kChooseColumnsCommand)
AUTO_SIZE = ("&Auto Size Columns\tCtrl+Plus", ID.kAutoSizeColumnsCommand)
REFRESH = ("&Refresh\tF5", ID.kRefreshCommand)

MENUS = {
    ID.kMainMenuId: [
        ("&File", [
            SAVE_SELECTED,
            ("Sa&ve All Items\tShift+Ctrl+S", ID.kSaveAllCommand),
            PROPERTIES,
            None,
            ("E&xit", ID.kExitCommand),
        ]),
        ("&Edit", [
            ("&Find\tCtrl+F", ID.kFindCommand),
            COPY_SELECTED,
            None,
            ("Select &All\tCtrl+A", ID.kSelectAllCommand),
            ("&Deselect All\tCtrl+D", ID.kDeselectAllCommand),
        ]),
        ("&View", [
            ("Show &Grid Lines", ID.kShowGridLinesCommand),
            ("Show &Tooltips", ID.kShowInfoTipCommand),
            ("Mark &Odd/Even Rows", ID.kMarkOddEvenRowsCommand),
            None,
            ("&HTML Report - All Items", ID.kHtmlReportAllCommand),
            ("HTML R&eport - Selected Items", ID.kHtmlReportSelectedCommand),
            None,
            CHOOSE_COLUMNS,
            AUTO_SIZE,
            ("Auto Si&ze Columns+Headers\tShift+Plus", ID.kAutoSizeColumnsAndHeadersCommand),
            None,
            REFRESH,
        ]),
        ("&Options", [
            ("Show Time In &GMT", ID.kShowTimeInGmtCommand),
            None,
            ("Select Another &Font", ID.kChooseFontCommand),
            ("Use &Default Font", ID.kDefaultFontCommand),
            ("Use &New Event Log API", ID.kUseNewEventLogApiCommand),
            None,
            ("&Advanced Options\tF9", ID.kAdvancedOptionsCommand),
        ]),
        ("&Help", [
            ("&Run As Administrator\tCtrl+F11", ID.kRunAsAdministratorCommand),
            None,
            ("&About", ID.kAboutCommand),
        ]),
    ],
    # The list view's context menu is the first pop-up.
    ID.kContextMenuId: [
        ("Context Menu", [
            SAVE_SELECTED,
            COPY_SELECTED,
            None,
            ("&HTML Report - All Items", ID.kHtmlReportAllCommand),
            ("HTML R&eport - Selected Items", ID.kHtmlReportSelectedCommand),
            None,
            CHOOSE_COLUMNS,
            AUTO_SIZE,
            None,
            PROPERTIES,
            None,
            REFRESH,
        ]),
    ],
}

# (key, modifiers, command); keys are virtual-key codes.
VK_RETURN, VK_ADD, VK_F5, VK_F9, VK_F11 = 0x0D, 0x6B, 0x74, 0x78, 0x7A
ACCELERATORS = {
    ID.kAcceleratorsId: [
        (ord("C"), "CONTROL", ID.kCopySelectedCommand),
        (ord("D"), "CONTROL", ID.kDeselectAllCommand),
        (ord("F"), "CONTROL", ID.kFindCommand),
        (ord("A"), "CONTROL", ID.kSelectAllCommand),
        (VK_RETURN, "ALT", ID.kPropertiesCommand),
        (ord("S"), "CONTROL", ID.kSaveSelectedCommand),
        (VK_F9, "", ID.kAdvancedOptionsCommand),
        (VK_ADD, "CONTROL", ID.kAutoSizeColumnsCommand),
        (VK_ADD, "SHIFT", ID.kAutoSizeColumnsAndHeadersCommand),
        (VK_F5, "", ID.kRefreshCommand),
        (ord("S"), "CONTROL SHIFT", ID.kSaveAllCommand),
        (VK_F11, "CONTROL", ID.kRunAsAdministratorCommand),
    ],
}

# Control styles are names of the system's style bits; every control is a
# visible child unless it says "hidden".
MODAL = "WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME"
PUSH = "WS_TABSTOP BS_PUSHBUTTON"
DEFAULT_PUSH = "WS_TABSTOP BS_DEFPUSHBUTTON"
LABEL = "SS_LEFT"
EDIT = "WS_TABSTOP WS_BORDER ES_AUTOHSCROLL"
CHECK = "WS_TABSTOP BS_AUTOCHECKBOX"


def control(id, cls, text, style, x, y, cx, cy, ex_style=""):
    return dict(id=id, cls=cls, text=text, style=style, ex_style=ex_style,
                rect=(x, y, cx, cy))


DIALOGS = {
    ID.kPropertiesTemplateId: dict(
        caption="Properties", font=("MS Sans Serif", 8), size=(324, 226),
        style=MODAL,
        controls=[
            control(1, "Button", "OK", DEFAULT_PUSH, 267, 205, 50, 14),
            control(ID.kPropertyLabelTemplateId, "Static", "", LABEL + " hidden", 7, 8, 60, 10),
            control(ID.kPropertyBoxTemplateId, "Edit", "",
                    "WS_BORDER ES_READONLY ES_AUTOHSCROLL hidden",
                    69, 7, 248, 12),
        ]),
    # The exception dialog; its texts are never translated.
    ID.kExceptionDialogId: dict(
        caption="Exception !", font=("MS Sans Serif", 8), size=(270, 125),
        style=MODAL,
        controls=[
            control(1003, "Static",
                    "The following application error has occurred:",
                    LABEL, 7, 6, 255, 9),
            control(ID.kExceptionReportEditId, "Edit", "",
                    "WS_TABSTOP WS_BORDER WS_VSCROLL ES_MULTILINE "
                    "ES_AUTOVSCROLL ES_READONLY", 7, 18, 255, 63),
            control(1004, "Static",
                    "If this problem persists, copy the above exception "
                    "information to the clipboard, and send it to the "
                    "author of this software.", LABEL, 7, 82, 255, 18),
            control(ID.kExceptionCopyButtonId, "Button", "Copy Exception", DEFAULT_PUSH, 7, 104, 80, 14),
            control(1, "Button", "Continue", PUSH, 92, 104, 75, 14),
            control(2, "Button", "Terminate Application", PUSH, 172, 104, 90, 14),
        ]),
    ID.kAdvancedOptionsTemplateId: dict(
        caption="Advanced Options", font=("MS Shell Dlg", 8), size=(352, 254),
        style="WS_POPUP WS_CAPTION WS_SYSMENU WS_THICKFRAME",
        controls=[
            control(1005, "Static", "&Data Source:", LABEL, 7, 9, 60, 8),
            control(ID.kSourceListId, "ComboBox", "",
                    "WS_TABSTOP WS_VSCROLL CBS_DROPDOWNLIST", 70, 7, 150, 80),
            control(1007, "Static", "&Computer Name:", LABEL, 7, 29, 150, 8),
            control(ID.kComputerEditId, "Edit", "", EDIT, 7, 40, 213, 12, "WS_EX_CLIENTEDGE"),
            control(1009, "Static", "&Event Log folder on external disk: ",
                    LABEL, 7, 60, 338, 8),
            control(1011, "Static",
                    "This folder should contain the system events file: "
                    "system.evtx or SysEvent.Evt", LABEL, 7, 71, 338, 8),
            control(ID.kFolderEditId, "Edit", "", EDIT, 7, 83, 310, 12, "WS_EX_CLIENTEDGE"),
            control(ID.kFolderButtonId, "Button", "...", PUSH, 321, 82, 24, 14),
            control(1016, "Static",
                    "&Multiple computer names: (Comma-delimited list)",
                    LABEL, 7, 103, 338, 8),
            control(ID.kServersEditId, "Edit", "",
                    "WS_TABSTOP WS_BORDER WS_VSCROLL ES_MULTILINE "
                    "ES_AUTOVSCROLL", 7, 114, 338, 60, "WS_EX_CLIENTEDGE"),
            control(ID.kSleepEventsCheckId, "Button",
                    "Consider the &sleep/resume events as turn off/on",
                    CHECK, 7, 182, 338, 10),
            control(ID.kArchiveFilesCheckId, "Button",
                    "Read &archive log files (Archive-System-*.evtx)",
                    CHECK, 7, 197, 338, 10),
            control(1, "Button", "OK", DEFAULT_PUSH, 238, 233, 50, 14),
            control(2, "Button", "Cancel", PUSH, 295, 233, 50, 14),
        ]),
    # The caption is set when the dialog opens.
    ID.kAboutTemplateId: dict(
        caption="", font=("MS Sans Serif", 8), size=(195, 78),
        style=MODAL,
        controls=[
            control(-1, "Static", "#101", "SS_ICON", 14, 15, 21, 20),
            control(ID.kAboutProductLineId, "Static", "", LABEL, 41, 15, 130, 16),
            control(ID.kAboutHomePageLinkId, "Static", "", LABEL + " SS_NOTIFY", 40, 34, 118, 8),
            control(ID.kAboutTranslationLabelId, "Static", "Translation:", LABEL, 7, 51, 45, 8),
            control(ID.kAboutTranslatorNameId, "Static", "", LABEL + " SS_NOTIFY", 7, 61, 120, 8),
            control(1, "Button", "OK", DEFAULT_PUSH, 145, 57, 43, 14),
        ]),
    ID.kColumnSettingsTemplateId: dict(
        caption="Column Settings", font=("MS Shell Dlg", 8), size=(216, 215),
        style=MODAL,
        controls=[
            control(1000, "Static",
                    "Check the columns that you would like to make visible. "
                    "Use the Move Up and Move Down buttons to reorder the "
                    "columns", LABEL, 7, 7, 202, 27),
            control(ID.kColumnRowListId, "SysListView32", "",
                    "WS_TABSTOP WS_BORDER LVS_REPORT LVS_SINGLESEL "
                    "LVS_SHOWSELALWAYS LVS_NOCOLUMNHEADER", 7, 36, 145, 121),
            control(ID.kMoveUpButtonId, "Button", "Move &Up", PUSH, 159, 38, 50, 14),
            control(ID.kMoveDownButtonId, "Button", "Move &Down", PUSH, 159, 55, 50, 14),
            control(ID.kShowButtonId, "Button", "&Show", PUSH, 159, 72, 50, 14),
            control(ID.kHideButtonId, "Button", "&Hide", PUSH, 159, 89, 50, 14),
            control(ID.kDefaultLayoutButtonId, "Button", "Default", PUSH, 159, 106, 50, 14),
            control(1002, "Static", "Width of selected column (in pixels):",
                    LABEL, 7, 168, 150, 8),
            control(ID.kColumnWidthEditId, "Edit", "", EDIT + " ES_NUMBER", 160, 166, 30, 13,
                    "WS_EX_CLIENTEDGE"),
            control(1, "Button", "OK", DEFAULT_PUSH, 102, 193, 50, 14),
            control(2, "Button", "Cancel", PUSH, 159, 193, 50, 14),
            control(-1, "Static", "", "SS_ETCHEDFRAME", 7, 186, 202, 2),
        ]),
}

# Drawn by resources/draw_images.py.
ICONS = {ID.kProgramIconId: "program.ico", ID.kEndedPeriodIconId: "period_closed.ico",
         ID.kCurrentPeriodIconId: "period_current.ico",
         ID.kUncleanPeriodIconId: "period_unclean.ico"}
BITMAPS = {ID.kToolbarBitmapId: "toolbar.bmp", ID.kAscendingArrowBitmapId: "sort_up.bmp",
           ID.kDescendingArrowBitmapId: "sort_down.bmp"}
CURSORS = {ID.kLinkCursorId: "hand.cur"}
