"""The program's resources: the one place that says what they hold.

resources/generate.py turns this into the resource script of the Windows
program and into the table the Linux program reads. The numbers are fixed:
language files refer to them.
"""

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
    4: "%d item(s)",
    5: ", %d Selected",
    6: "Created by using",
    7: "Select a filename to save",
    8: "Startup and Shutdown Times",
    9: "%d Days",
    10: "Choose the external event log folder:",
    14: "Loading... %d",
    15: "Cannot find \"%s\"",
    16: "No period: the folder %s does not exist",
    17: "No period: the folder %s holds no System log to read",
    18: "No period: the System log holds no system start (event 6005)",
    19: "Reading %s... %d%%, %d events, %d periods",
    20: "Reading %s... %d events, %d periods",
    501: "Text File",
    502: "Tab Delimited Text File",
    503: "Tabular Text File",
    504: "HTML File - Horizontal",
    505: "HTML File - Vertical",
    506: "XML File",
    507: "Comma Delimited Text File",
    551: "Local Computer",
    552: "Remote Computer",
    553: "External Disk",
    554: "Multiple remote computers",
    601: "System Crash: %s",
    701: "Restart",
    702: "Power Off",
    703: "Shutdown",
    704: "Sleep",
    705: "Unexpected Shutdown",
    801: "Application issue",
    802: "Hardware issue",
    803: "Operating system issue",
    804: "Power failure",
    805: "Software issue",
    806: "System failure",
    807: "(Planned)",
    1001: "Startup Time",
    1002: "Shutdown Time",
    1003: "Duration",
    1004: "Shutdown Reason",
    1005: "Shutdown Type",
    1006: "Shutdown Process",
    1007: "Shutdown Code",
    1008: "Last System Event Time",
    1009: "Computer Name",
    2001: "Maintenance",
    2002: "Installation",
    2003: "Upgrade",
    2004: "Reconfigure",
    2005: "Unresponsive",
    2006: "Unstable",
    2007: "Disk",
    2008: "Processor",
    2009: "Network card",
    2010: "Power supply",
    2011: "Unplugged",
    2012: "Environment",
    2013: "Driver",
    2014: "Other driver event",
    2015: "Blue screen crash event",
    2016: "Service pack",
    2017: "Hot fix",
    2018: "Security patch",
    2019: "Security issue",
    2020: "Network connectivity",
    2021: "WMI issue",
    2022: "Service pack uninstallation",
    2023: "Hot fix uninstallation",
    2024: "Security patch uninstallation",
    2025: "MMC issue",
    2032: "Terminal Services",
}

# Menus: a pop-up is (text, [items]); a command is (text, id); None is a
# separator. "\t" starts the accelerator label.
SAVE_SELECTED = ("&Save Selected Items\tCtrl+S", 40001)
COPY_SELECTED = ("&Copy Selected Items\tCtrl+C", 40008)
PROPERTIES = ("&Properties\tAlt+Enter", 40009)
CHOOSE_COLUMNS = ("Choose Colum&ns", 40011)
AUTO_SIZE = ("&Auto Size Columns\tCtrl+Plus", 40012)
REFRESH = ("&Refresh\tF5", 40004)

MENUS = {
    102: [
        ("&File", [
            SAVE_SELECTED,
            ("Sa&ve All Items\tShift+Ctrl+S", 40034),
            PROPERTIES,
            None,
            ("E&xit", 40002),
        ]),
        ("&Edit", [
            ("&Find\tCtrl+F", 40014),
            COPY_SELECTED,
            None,
            ("Select &All\tCtrl+A", 40007),
            ("&Deselect All\tCtrl+D", 40015),
        ]),
        ("&View", [
            ("Show &Grid Lines", 40005),
            ("Show &Tooltips", 40022),
            ("Mark &Odd/Even Rows", 40028),
            None,
            ("&HTML Report - All Items", 40006),
            ("HTML R&eport - Selected Items", 40010),
            None,
            CHOOSE_COLUMNS,
            AUTO_SIZE,
            ("Auto Si&ze Columns+Headers\tShift+Plus", 40024),
            None,
            REFRESH,
        ]),
        ("&Options", [
            ("Show Time In &GMT", 40029),
            None,
            ("Select Another &Font", 40037),
            ("Use &Default Font", 40039),
            ("Use &New Event Log API", 40040),
            None,
            ("&Advanced Options\tF9", 40030),
        ]),
        ("&Help", [
            ("&Run As Administrator\tCtrl+F11", 40033),
            None,
            ("&About", 40003),
        ]),
    ],
    # The list view's context menu is the first pop-up.
    104: [
        ("Context Menu", [
            SAVE_SELECTED,
            COPY_SELECTED,
            None,
            ("&HTML Report - All Items", 40006),
            ("HTML R&eport - Selected Items", 40010),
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
    103: [
        (ord("C"), "CONTROL", 40008),
        (ord("D"), "CONTROL", 40015),
        (ord("F"), "CONTROL", 40014),
        (ord("A"), "CONTROL", 40007),
        (VK_RETURN, "ALT", 40009),
        (ord("S"), "CONTROL", 40001),
        (VK_F9, "", 40030),
        (VK_ADD, "CONTROL", 40012),
        (VK_ADD, "SHIFT", 40024),
        (VK_F5, "", 40004),
        (ord("S"), "CONTROL SHIFT", 40034),
        (VK_F11, "CONTROL", 40033),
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
    105: dict(
        caption="Properties", font=("MS Sans Serif", 8), size=(324, 226),
        style=MODAL,
        controls=[
            control(1, "Button", "OK", DEFAULT_PUSH, 267, 205, 50, 14),
            control(1001, "Static", "", LABEL + " hidden", 7, 8, 60, 10),
            control(1000, "Edit", "",
                    "WS_BORDER ES_READONLY ES_AUTOHSCROLL hidden",
                    69, 7, 248, 12),
        ]),
    # The exception dialog; its texts are never translated.
    107: dict(
        caption="Exception !", font=("MS Sans Serif", 8), size=(270, 125),
        style=MODAL,
        controls=[
            control(1003, "Static",
                    "The following application error has occurred:",
                    LABEL, 7, 6, 255, 9),
            control(1002, "Edit", "",
                    "WS_TABSTOP WS_BORDER WS_VSCROLL ES_MULTILINE "
                    "ES_AUTOVSCROLL ES_READONLY", 7, 18, 255, 63),
            control(1004, "Static",
                    "If this problem persists, copy the above exception "
                    "information to the clipboard, and send it to the "
                    "author of this software.", LABEL, 7, 82, 255, 18),
            control(3, "Button", "Copy Exception", DEFAULT_PUSH, 7, 104, 80, 14),
            control(1, "Button", "Continue", PUSH, 92, 104, 75, 14),
            control(2, "Button", "Terminate Application", PUSH, 172, 104, 90, 14),
        ]),
    111: dict(
        caption="Advanced Options", font=("MS Shell Dlg", 8), size=(352, 254),
        style="WS_POPUP WS_CAPTION WS_SYSMENU WS_THICKFRAME",
        controls=[
            control(1005, "Static", "&Data Source:", LABEL, 7, 9, 60, 8),
            control(1006, "ComboBox", "",
                    "WS_TABSTOP WS_VSCROLL CBS_DROPDOWNLIST", 70, 7, 150, 80),
            control(1007, "Static", "&Computer Name:", LABEL, 7, 29, 150, 8),
            control(1008, "Edit", "", EDIT, 7, 40, 213, 12, "WS_EX_CLIENTEDGE"),
            control(1009, "Static", "&Event Log folder on external disk: ",
                    LABEL, 7, 60, 338, 8),
            control(1011, "Static",
                    "This folder should contain the system events file: "
                    "system.evtx or SysEvent.Evt", LABEL, 7, 71, 338, 8),
            control(1010, "Edit", "", EDIT, 7, 83, 310, 12, "WS_EX_CLIENTEDGE"),
            control(1012, "Button", "...", PUSH, 321, 82, 24, 14),
            control(1016, "Static",
                    "&Multiple computer names: (Comma-delimited list)",
                    LABEL, 7, 103, 338, 8),
            control(1015, "Edit", "",
                    "WS_TABSTOP WS_BORDER WS_VSCROLL ES_MULTILINE "
                    "ES_AUTOVSCROLL", 7, 114, 338, 60, "WS_EX_CLIENTEDGE"),
            control(1013, "Button",
                    "Consider the &sleep/resume events as turn off/on",
                    CHECK, 7, 182, 338, 10),
            control(1014, "Button",
                    "Read &archive log files (Archive-System-*.evtx)",
                    CHECK, 7, 197, 338, 10),
            control(1, "Button", "OK", DEFAULT_PUSH, 238, 233, 50, 14),
            control(2, "Button", "Cancel", PUSH, 295, 233, 50, 14),
        ]),
    # The caption is set when the dialog opens.
    112: dict(
        caption="", font=("MS Sans Serif", 8), size=(195, 78),
        style=MODAL,
        controls=[
            control(-1, "Static", "#101", "SS_ICON", 14, 15, 21, 20),
            control(1002, "Static", "", LABEL, 41, 15, 130, 16),
            control(1004, "Static", "", LABEL + " SS_NOTIFY", 40, 34, 118, 8),
            control(1005, "Static", "Translation:", LABEL, 7, 51, 45, 8),
            control(1006, "Static", "", LABEL + " SS_NOTIFY", 7, 61, 120, 8),
            control(1, "Button", "OK", DEFAULT_PUSH, 145, 57, 43, 14),
        ]),
    1096: dict(
        caption="Column Settings", font=("MS Shell Dlg", 8), size=(216, 215),
        style=MODAL,
        controls=[
            control(1000, "Static",
                    "Check the columns that you would like to make visible. "
                    "Use the Move Up and Move Down buttons to reorder the "
                    "columns", LABEL, 7, 7, 202, 27),
            control(1001, "SysListView32", "",
                    "WS_TABSTOP WS_BORDER LVS_REPORT LVS_SINGLESEL "
                    "LVS_SHOWSELALWAYS LVS_NOCOLUMNHEADER", 7, 36, 145, 121),
            control(1003, "Button", "Move &Up", PUSH, 159, 38, 50, 14),
            control(1004, "Button", "Move &Down", PUSH, 159, 55, 50, 14),
            control(1006, "Button", "&Show", PUSH, 159, 72, 50, 14),
            control(1007, "Button", "&Hide", PUSH, 159, 89, 50, 14),
            control(1008, "Button", "Default", PUSH, 159, 106, 50, 14),
            control(1002, "Static", "Width of selected column (in pixels):",
                    LABEL, 7, 168, 150, 8),
            control(1005, "Edit", "", EDIT + " ES_NUMBER", 160, 166, 30, 13,
                    "WS_EX_CLIENTEDGE"),
            control(1, "Button", "OK", DEFAULT_PUSH, 102, 193, 50, 14),
            control(2, "Button", "Cancel", PUSH, 159, 193, 50, 14),
            control(-1, "Static", "", "SS_ETCHEDFRAME", 7, 186, 202, 2),
        ]),
}

# Drawn by resources/draw_images.py.
ICONS = {101: "program.ico", 103: "period_closed.ico", 104: "period_current.ico",
         105: "period_unclean.ico"}
BITMAPS = {110: "toolbar.bmp", 133: "sort_up.bmp", 134: "sort_down.bmp"}
CURSORS = {103: "hand.cur"}
