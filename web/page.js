// The page around the program (korvelan.js, korvelan.wasm and the preloaded files of
// korvelan.data, built from web/): it loads the program, lays out the screen at an integer
// scale with square pixels beside the panel (or above it), lists the program's folder, adds
// the user's files to it, offers the files the program writes for download, runs
// korvelan-fit's report on the model files, shows beside each data file of the user's with a
// header the columns (and the survey line) File input takes from it and lets the user choose
// them, shows the printer stream as pages and the keys of the screen the program is on, and
// asks before the tab drops files that were not downloaded.
//
// For tests and demonstrations the page exposes window.korvelanPage:
//   idle()        a promise that resolves when the program waits for a key with none queued
//                 (the canvas then shows the screen that key will answer), or has ended;
//   usableMs      the time from the start of the page's loading to the first such wait,
//                 in ms (null before);
//   keyToScreenMs the time from the last key press to the canvas drawn for the wait that
//                 followed it, in ms (null when no key led to that wait);
//   ended         the program's exit status once it has ended, else null;
//   screen        the screen whose keys the page lists ("title", "menu", "M.L" for the
//                 action of menu M's line L, "ended");
//   scale         the screen's scale on the page;
//   screenIndices() the canvas as 640 x 480 colour indices of the VGA palette (0..15,
//                 255 for a colour that is none of them), base64-encoded, row by row.
//   paperBits()   the page of the printout shown, a bit per pixel set for ink, rows of
//                 whole bytes, base64-encoded; with its width, height and page count.
"use strict";

(function () {
    const byId = (id) => document.getElementById(id);
    const message = byId("message");
    const screen = byId("screen");

    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
        message.textContent =
            "KORVELAN runs as WebAssembly, which this browser does not support or has switched " +
            "off. Open this page in a browser that runs WebAssembly (any current Firefox, " +
            "Chrome, Edge or Safari).";
        screen.hidden = true;
        byId("leave-note").hidden = true;
        byId("panel").hidden = true;
        return;
    }

    // The program's own files, which the user's files may not replace.
    const ProgramFiles = ["ekmod.dkd", "kvbole.fnt", "kvrom.fnt", "kvtimes.fnt"];
    // The longest name File input and Model input take.
    const MaxNameLength = 15;
    const PrinterStream = "korvelan.prn";
    const Palette = [
        [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170],
        [170, 0, 0], [170, 0, 170], [170, 85, 0], [170, 170, 170],
        [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255],
        [255, 85, 85], [255, 85, 255], [255, 255, 85], [255, 255, 255],
    ];

    // --- the layout: the screen at the largest integer scale that fits, beside the panel
    // when the window is wide enough for the screen and the panel's narrowest, else above
    // it; narrower than the screen, the screen is scaled down to the width.
    const PanelMinWidth = 340;
    let scale = 1;

    function layout() {
        const body = document.body;
        const box = byId("layout");
        const style = getComputedStyle(box);
        const gap = parseFloat(style.columnGap) || 0;
        const width = document.documentElement.clientWidth -
                      parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        const top = byId("top").offsetHeight + parseFloat(style.paddingTop);
        const wide = width >= 640 + gap + PanelMinWidth;
        body.classList.toggle("wide", wide);
        // What stands under the screen (its note) must fit too; its height depends on the
        // screen's width, so the scale is found twice.
        for (let pass = 0; pass < 2; ++pass) {
            const under = byId("stage").offsetHeight - screen.offsetHeight;
            const height = window.innerHeight - top - under - 8;
            const across = wide ? width - gap - PanelMinWidth : width;
            if (across < 640) {
                scale = across / 640;
            } else {
                scale = Math.max(1, Math.floor(Math.min(across / 640, height / 480)));
            }
            screen.style.width = 640 * scale + "px";
            screen.style.height = 480 * scale + "px";
            box.style.setProperty("--screen-width", 640 * scale + "px");
        }
        body.classList.toggle("small-screen", scale < 1);
        byId("keyboard-needed").hidden = !(scale < 1 || matchMedia("(pointer: coarse)").matches);
    }
    window.addEventListener("resize", layout);
    // The text around the screen takes its height once the fonts are in.
    document.fonts?.ready.then(layout);
    layout();

    // --- the keyboard: the screen takes every key the program reads; Ctrl+M, which it
    // never reads, leaves the screen for the panel's first control.
    screen.addEventListener("mousedown", () => screen.focus());
    screen.addEventListener("keydown", (event) => {
        if (event.ctrlKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === "m") {
            event.preventDefault();
            event.stopImmediatePropagation();
            const first = byId("panel").querySelector(
                "button:not([disabled]), input, summary, a[href], [tabindex='0']:not(.list-box)");
            if (first) first.focus();
        }
    }, true);
    screen.focus();

    // --- the program's state, as the page and its tests see it
    let ended = null;
    let usableMs = null;
    let keyTime = null;
    let drawnTime = null;
    let keyToScreenMs = null;
    let idleWaiters = [];

    function waiting() {
        return typeof Module.korvelanWake === "function";
    }

    // The press of a key, before the program's own handler sees it (capture phase).
    window.addEventListener("keydown", (event) => {
        if (!["Shift", "Control", "Alt", "Meta", "AltGraph"].includes(event.key))
            keyTime = event.timeStamp;
    }, true);

    // Calls the program's exported C function `name` with `args` (a string as a C string)
    // and returns its result (as a string when `returns` is "string"). It runs at once, also
    // while the program waits for a key (where emscripten's ccall would wait for the key).
    function callC(name, returns, ...args) {
        const stack = Module.stackSave();
        try {
            const cArgs = args.map((arg) => {
                if (typeof arg !== "string") return arg;
                const size = Module.lengthBytesUTF8(arg) + 1;
                const pointer = Module.stackAlloc(size);
                Module.stringToUTF8(arg, pointer, size);
                return pointer;
            });
            const result = Module["_" + name](...cArgs);
            return returns === "string" ? Module.UTF8ToString(result) : result;
        } finally {
            Module.stackRestore(stack);
        }
    }

    function log(text) {
        const console = byId("console");
        console.hidden = false;
        console.textContent += text + "\n";
    }

    // --- the keys of the screen the program is on, from the Keys section of its --help
    const ScreenTitles = {
        title: "the title screen", menu: "the menus", ended: "none: the program has ended",
        "1.1": "File input", "1.2": "Interpretation", "1.3": "Model saving", "1.4": "Model input",
        "2.1": "Graphic output", "2.2": "Result output", "2.3": "Result notes",
        "3.1": "About KORVELAN", "3.2": "Cylinder model", "3.3": "Sheet model",
        "3.4": "Sphere model",
    };
    const Run = ["Interpretation run", "Body parameters", "Fitting aids", "Messages"];
    const ScreenRows = {
        title: ["Title screen"], menu: ["Menus"], ended: [],
        "1.1": ["Text fields", ...Run], "1.2": Run, "1.3": ["Text fields", "Messages"],
        "1.4": ["Text fields", ...Run], "2.1": ["Text fields", "Messages"],
        "2.2": ["Text fields", "Messages"], "2.3": ["Messages"],
        "3.1": ["Help pages"], "3.2": ["Help pages"], "3.3": ["Help pages"],
        "3.4": ["Help pages"],
    };
    let keyRows = null;  // row name -> text, once the program has loaded
    let shownScreen = "title";

    // The rows of the Keys section of the usage text: a name in columns 3 to 24, its text
    // from column 25 on, continued on lines that start blank.
    function usageKeys(usage) {
        const rows = new Map();
        const lines = usage.split("\n");
        let i = lines.indexOf("Keys:") + 1;
        let name = null;
        for (; i > 0 && i < lines.length && lines[i] !== ""; ++i) {
            const line = lines[i];
            const head = line.slice(0, 25).trim();
            if (head !== "") name = head;
            if (name !== null) {
                const text = line.slice(25).trim();
                rows.set(name, rows.has(name) ? rows.get(name) + " " + text : text);
            }
        }
        return rows;
    }

    function showKeys(screenName) {
        shownScreen = screenName;
        if (keyRows === null && typeof Module._korvelan_usage === "function")
            keyRows = usageKeys(callC("korvelan_usage", "string"));
        byId("keys-screen").textContent = ScreenTitles[screenName] ?? screenName;
        const body = byId("keys-rows");
        body.replaceChildren();
        for (const row of ScreenRows[screenName] ?? []) {
            if (!keyRows?.has(row)) continue;
            const tr = document.createElement("tr");
            const th = document.createElement("th");
            th.scope = "row";
            th.textContent = row;
            const td = document.createElement("td");
            td.textContent = keyRows.get(row);
            tr.append(th, td);
            body.append(tr);
        }
    }

    // --- files: the program's folder, what the user added and what the program wrote
    let folder = null;    // the program's working directory, known once it runs
    const known = new Map();    // name -> "size:mtime" as last seen
    const own = new Map();      // name -> stamp, the files the user added
    const written = new Map();  // name -> {stamp, downloaded: stamp or null}
    const models = new Map();   // name -> [stamp, whether korvelan-fit reads it as a model]

    function stampOf(path) {
        const st = FS.stat(path);
        return st.size + ":" + st.mtime.getTime();
    }

    function sizeOf(stamp) {
        return Number(stamp.split(":")[0]);
    }

    function regularFiles() {
        const names = [];
        for (const name of FS.readdir(folder)) {
            if (name === "." || name === "..") continue;
            try {
                if (FS.isFile(FS.stat(folder + "/" + name).mode)) names.push(name);
            } catch (e) {
                // gone meanwhile
            }
        }
        return names;
    }

    // Whether the file, as it is now, is a model file (asked again only when it changed).
    function isModel(name, stamp) {
        const seen = models.get(name);
        if (seen && seen[0] === stamp) return seen[1];
        const model = name !== PrinterStream &&
            callC("korvelan_is_model_file", "number", name) === 1;
        models.set(name, [stamp, model]);
        return model;
    }

    // Takes note of the folder as the program found it: nothing there is the program's.
    function noteFolder() {
        folder = FS.cwd();
        for (const name of regularFiles()) known.set(name, stampOf(folder + "/" + name));
    }

    // Finds the files the program has written since the last look.
    function lookForWrittenFiles() {
        let printoutChanged = false;
        let changed = false;
        for (const name of regularFiles()) {
            const stamp = stampOf(folder + "/" + name);
            if (known.get(name) === stamp) continue;
            known.set(name, stamp);
            own.delete(name);
            forgetReading(name);
            const entry = written.get(name) || { stamp: null, downloaded: null };
            entry.stamp = stamp;
            written.set(name, entry);
            changed = true;
            if (name === PrinterStream) printoutChanged = true;
        }
        if (changed) showFiles();
        if (printoutChanged) showPrintout(Infinity);
    }

    function notDownloaded() {
        return [...written.entries()].filter(([, e]) => e.downloaded !== e.stamp).map(([n]) => n);
    }

    function download(name) {
        const bytes = FS.readFile(folder + "/" + name);
        const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
        const link = document.createElement("a");
        link.href = url;
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
        written.get(name).downloaded = written.get(name).stamp;
        showFiles();
    }

    function button(text, label, action) {
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = text;
        if (label) b.setAttribute("aria-label", label);
        b.addEventListener("click", action);
        return b;
    }

    function span(className, text) {
        const s = document.createElement("span");
        s.className = className;
        s.textContent = text;
        return s;
    }

    // A file's row: its name, what it is, and its buttons (Download, Refine report).
    function fileRow(name, stamp, note, noteClass, downloadable) {
        const item = document.createElement("li");
        item.dataset.file = name;
        const label = document.createElement("code");
        label.className = "name";
        label.textContent = name;
        item.append(label, span("what " + noteClass, sizeOf(stamp) + " bytes" + note));
        if (downloadable) {
            const b = button("Download", "Download " + name, () => download(name));
            b.dataset.file = name;
            item.append(b);
        }
        if (isModel(name, stamp)) {
            const b = button("Refine report", "Refine report on " + name,
                             () => refineReport(name, b));
            b.dataset.report = name;
            item.append(b);
        } else if (own.get(name) === stamp) {
            const panel = readingPanel(name, stamp);
            if (panel) item.append(panel);
        }
        return item;
    }

    // Lists the user's files and the program's, keeping the focus on the control it was on.
    function showFiles() {
        const focused = document.activeElement;
        // The controls of a reading move into the new list as they are.
        const keep = focused?.closest?.(".reading") ? focused : null;
        const refocus = !keep && focused && focused.closest?.(".files li")
            ? [focused.closest("li").dataset.file, focused.textContent] : null;
        const ownList = byId("own");
        ownList.replaceChildren(...[...own.entries()].sort().map(([name, stamp]) =>
            fileRow(name, stamp, "", "", false)));
        byId("none-own").hidden = own.size > 0;
        const writtenList = byId("written");
        writtenList.replaceChildren(...[...written.entries()].sort().map(([name, entry]) => {
            const fresh = entry.downloaded !== entry.stamp;
            return fileRow(name, entry.stamp, fresh ? ", not downloaded yet" : ", downloaded",
                           fresh ? "pending" : "", true);
        }));
        byId("none-written").hidden = written.size > 0;
        if (keep?.isConnected) keep.focus();
        if (refocus) {
            for (const b of byId("panel").querySelectorAll(".files li button")) {
                if (b.closest("li").dataset.file === refocus[0] && b.textContent === refocus[1])
                    b.focus();
            }
        }
    }

    // --- the columns of the user's data files: what File input takes from a file whose
    // header names its columns, and the user's choice of them, which the program keeps for
    // the file (korvelan_choose_reading) and File input then reads it with, as --columns and
    // --line would ask. The reader's own code says what it takes (korvelan_data_reading).
    const readings = new Map();  // name -> the file's reading, see readingOf

    // What File input finds in the file read with the columns `columns` (the text of
    // --columns, "" for the header's choice) and, with a `lineValue`, only that line of the
    // column `lineColumn` (-1 the header's own line column, 0 none); see data_reading.cpp.
    function dataReading(name, columns, lineColumn, lineValue) {
        try {
            return JSON.parse(callC("korvelan_data_reading", "string", folder + "/" + name,
                                    columns, lineColumn, lineValue));
        } catch (e) {
            return { error: String(e.message || e) };
        }
    }

    // The selection that stands for what the reader takes: x ("en" for easting + northing),
    // the easting, the northing, V, the line column and the line ("" for the whole file),
    // columns as numbers from 1 in text ("" for none).
    function selectionOf(report) {
        const en = report.position === "coordinates";
        const text = (n) => (n > 0 ? String(n) : "");
        return {
            x: en ? "en" : text(report.x), easting: text(en ? report.x : 0),
            northing: text(report.northing), v: text(report.v),
            lineColumn: report.lineColumn ?? 0, lineValue: "",
        };
    }

    // The texts of --columns and --line that the selection asks for: "" where it asks
    // nothing other than the header chooses (or cannot ask anything yet).
    function optionTexts(reading) {
        const sel = reading.sel;
        const columnsOf = (s) => (s.x === "en" ? [s.easting, s.northing, s.v] : [s.x, s.v]);
        const asked = columnsOf(sel);
        const same = asked.join(",") === columnsOf(reading.baseSel).join(",");
        return {
            columns: same || asked.includes("") ? "" : asked.join(","),
            line: sel.lineValue !== "" && sel.lineColumn > 0 ? sel.lineColumn + "=" + sel.lineValue : "",
        };
    }

    function keepChoice(name, columns, line) {
        return callC("korvelan_choose_reading", "number", Module.korvelanProgram ?? 0, name,
                     columns, line) === 1;
    }

    function forgetReading(name) {
        if (readings.delete(name)) keepChoice(name, "", "");
    }

    // The file's reading for the file as it is now (stamp), made afresh when it changed:
    // the header's choice, and no choice kept for it. Null for a file without a header.
    function readingOf(name, stamp) {
        const seen = readings.get(name);
        if (seen && seen.stamp === stamp) return seen;
        if (seen) keepChoice(name, "", "");
        const base = dataReading(name, "", -1, "");
        if (!Array.isArray(base.header) || base.header.length === 0) {
            readings.set(name, { stamp, panel: null });
            return readings.get(name);
        }
        const reading = { stamp, base, report: base, baseSel: selectionOf(base), panel: null,
                          chosen: false };
        reading.sel = { ...reading.baseSel };
        readings.set(name, reading);
        return reading;
    }

    // A column of the header as the selects and the text name it.
    function columnName(header, column) {
        const n = Number(column);
        const name = header[n - 1] ?? "";
        return name.trim() !== "" ? name : "column " + n;
    }

    // What File input takes, as the list shows it beside the file: "x: Abstand (m), V: SP
    // (mV), line P2".
    function readingText(reading) {
        const { report, sel } = reading;
        const header = reading.base.header;
        const name = (n) => columnName(header, n);
        const x = sel.x === "en" ? "along " + name(sel.easting) + " and " + name(sel.northing)
                                 : sel.x === "" ? "none" : name(sel.x);
        let text = "x: " + x + ", V: " + (sel.v === "" ? "none" : name(sel.v));
        const lines = report.lineValues?.length ?? 0;
        if (sel.lineValue !== "") {
            text += ", line " + sel.lineValue;
        } else if (lines > 1 && sel.lineColumn > 0) {
            text += ", the whole file (" + lines + " lines in " + name(sel.lineColumn) + ")";
        }
        if (report.status !== "loaded") text += ": File input cannot read it so (" + report.error + ")";
        return text + (reading.chosen ? " (chosen)" : "");
    }

    // Why the columns are what they are.
    function readingReason(reading) {
        const { report } = reading;
        let reason;
        if (report.status === "bad columns") {
            reason = "";  // no columns are taken: the text beside the file says why
        } else if (report.source === "request") {
            reason = "Chosen here: File input takes these columns, as --columns would.";
        } else if (report.source === "header") {
            reason = {
                coordinates: "The header names an easting and a northing: x is the distance " +
                             "along the line through the stations.",
                counter: "The header names no distance: x is the counter of the stations.",
                monotonic: "The header names no column for x: x is the nearest column left of " +
                           "V whose numbers only rise or only fall.",
            }[report.position] ?? "The header names these columns.";
        } else if (report.source === "first two") {
            reason = "x and V are the first two numbers of each line, as in a file without " +
                     "a header.";
        } else {
            reason = "";
        }
        if (reading.sel.lineValue !== "")
            reason += " Only the line " + reading.sel.lineValue + " is read, as --line would ask.";
        else if ((report.lineValues?.length ?? 0) > 1)
            reason += " File input reads the whole file, its lines as one profile.";
        return reason.trim();
    }

    function option(value, text) {
        const o = document.createElement("option");
        o.value = value;
        o.textContent = text;
        return o;
    }

    // A select with its visible label.
    function labelledSelect(text, role, onChange) {
        const label = document.createElement("label");
        label.className = "choice";
        const select = document.createElement("select");
        select.dataset.role = role;
        select.addEventListener("change", () => onChange(select.value));
        label.append(span("label", text), select);
        return { label, select };
    }

    // The file's reading shown beside it, with the selects that choose it; null for a file
    // without a header. Kept for the file, so that its controls and their focus stay.
    function readingPanel(name, stamp) {
        const reading = readingOf(name, stamp);
        if (!reading.base) return null;
        if (reading.panel) return reading.panel.element;
        const header = reading.base.header;
        const details = document.createElement("details");
        details.className = "reading";
        details.dataset.reading = name;
        const summary = document.createElement("summary");
        const text = span("reading-text", "");
        summary.append(text);
        const reason = document.createElement("p");
        reason.className = "hint reason";
        const box = document.createElement("div");
        box.className = "choices";

        const update = (change) => {
            Object.assign(reading.sel, change);
            chooseReading(name, reading);
        };
        const x = labelledSelect("x", "x", (value) => {
            const change = { x: value };
            // Easting + northing start from the columns the header would take, else the first.
            if (value === "en" && reading.sel.easting === "") {
                change.easting = reading.baseSel.easting || "1";
                change.northing = reading.baseSel.northing || (header.length > 1 ? "2" : "1");
            }
            update(change);
        });
        const easting = labelledSelect("Easting", "easting", (value) => update({ easting: value }));
        const northing = labelledSelect("Northing", "northing", (value) => update({ northing: value }));
        const v = labelledSelect("V", "v", (value) => update({ v: value }));
        const lineColumn = labelledSelect("Line column", "line-column",
            (value) => update({ lineColumn: Number(value), lineValue: "" }));
        const line = labelledSelect("Line", "line", (value) => update({ lineValue: value }));
        const columns = header.map((_, i) => [String(i + 1), columnName(header, i + 1)]);
        x.select.append(...columns.map(([value, t]) => option(value, t)),
                        option("en", "easting + northing"));
        for (const select of [easting.select, northing.select, v.select])
            select.append(...columns.map(([value, t]) => option(value, t)));
        lineColumn.select.append(option("0", "none"), ...columns.map(([value, t]) => option(value, t)));
        box.append(x.label, easting.label, northing.label, v.label, lineColumn.label, line.label);
        details.append(summary, reason, box);
        reading.panel = { element: details, text, reason, x, easting, northing, v, lineColumn,
                          line, lineValues: null };
        showReading(reading);
        return details;
    }

    // The selects and the text of the reading as it stands.
    function showReading(reading) {
        const p = reading.panel;
        if (!p) return;
        const { sel, report } = reading;
        // A column the reader found none for: a blank choice until the user makes one.
        const blank = (select, value) => {
            select.querySelector("option[value='']")?.remove();
            if (value === "") select.prepend(option("", "none found"));
            select.value = value;
        };
        blank(p.x.select, sel.x);
        blank(p.v.select, sel.v);
        p.easting.select.value = sel.easting;
        p.northing.select.value = sel.northing;
        p.easting.label.hidden = p.northing.label.hidden = sel.x !== "en";
        p.lineColumn.select.value = String(sel.lineColumn);
        // The line values to choose from (an empty one cannot be asked for), and the one
        // chosen also while the reading finds none.
        const values = (report.lineValues ?? []).filter((value) => value !== "");
        if (sel.lineValue !== "" && !values.includes(sel.lineValue)) values.push(sel.lineValue);
        if (p.lineValues === null || p.lineValues.join("\n") !== values.join("\n")) {
            p.line.select.replaceChildren(option("", "the whole file"),
                                          ...values.map((value) => option(value, value)));
            p.lineValues = values;
        }
        p.line.select.value = sel.lineValue;
        p.line.label.hidden = sel.lineColumn === 0 || values.length === 0;
        p.text.textContent = readingText(reading);
        p.text.classList.toggle("pending", report.status !== "loaded");
        p.reason.textContent = [readingReason(reading), report.lineError]
            .filter((t) => t).join(" ");
    }

    // Asks the reader what the selection takes, keeps it for File input and shows it.
    function chooseReading(name, reading) {
        const { columns, line } = optionTexts(reading);
        reading.report = dataReading(name, columns, reading.sel.lineColumn, reading.sel.lineValue);
        if (reading.report.header === undefined) {
            // The selection cannot be asked for at all: said as the reader's error.
            reading.report = { ...reading.base, status: "bad columns", error: reading.report.error,
                               lineValues: [] };
        }
        reading.chosen = (columns !== "" || line !== "") && keepChoice(name, columns, line);
        if (columns === "" && line === "") keepChoice(name, "", "");
        showReading(reading);
    }

    // A name as a note shows it: the characters that show nothing written as escapes.
    function shown(name) {
        return "“" + name.replace(/[\u0000-\u001f\u007f-\u009f]/g,
            (c) => "\\x" + c.charCodeAt(0).toString(16).padStart(2, "0")) + "”";
    }

    // The name a file is added under, its path's last part, or why it cannot be: File input
    // and Model input take a name of at most 15 printable ASCII characters, and none of the
    // program's own files.
    function nameToAdd(given) {
        const name = given.slice(given.lastIndexOf("/") + 1);
        if (name === "" || name === "." || name === "..")
            return { note: shown(given) + " names no file: rename it first." };
        if (!/^[\x20-\x7e]+$/.test(name))
            return { note: shown(name) + " holds characters that File input cannot type " +
                           "(it takes printable ASCII only): rename it first." };
        if (name.length > MaxNameLength)
            return { note: name + " is longer than the " + MaxNameLength +
                           " characters File input takes: rename it first." };
        if (ProgramFiles.includes(name.toLowerCase()))
            return { note: name + " is the name of one of the program's own files: rename it first." };
        return { name };
    }

    async function addFiles(files) {
        const notes = [];
        for (const file of files) {
            const { name, note } = nameToAdd(file.name);
            if (!name) {
                notes.push(note);
                continue;
            }
            if (notDownloaded().includes(name) &&
                !window.confirm(name + " was written by the program and not downloaded. Replace it?")) {
                continue;
            }
            try {
                const bytes = new Uint8Array(await file.arrayBuffer());
                FS.writeFile(folder + "/" + name, bytes);
                const stamp = stampOf(folder + "/" + name);
                known.set(name, stamp);
                own.set(name, stamp);
                written.delete(name);
                notes.push("Added " + name + ".");
            } catch (e) {
                notes.push(name + " could not be added: " + (e.message || e) + ".");
            }
        }
        byId("added").textContent = notes.join(" ");
        showFiles();
        screen.focus();
    }

    const add = byId("add");
    add.addEventListener("change", () => {
        const files = [...add.files];
        add.value = "";
        if (folder) addFiles(files);
    });

    window.addEventListener("beforeunload", (event) => {
        if (folder && notDownloaded().length > 0) {
            event.preventDefault();
            event.returnValue = "";
        }
    });

    // --- korvelan-fit's report on a model file of the folder; it changes no file
    let reportOpener = null;

    function refineReport(name, opener) {
        const status = callC("korvelan_refine", "number", name);
        const output = callC("korvelan_refine_output", "string");
        const messages = callC("korvelan_refine_messages", "string");
        byId("report-heading").textContent = "Refine report: " + name;
        byId("report-text").textContent = output;
        byId("report-text").parentElement.hidden = output === "";
        const lines = messages.split("\n").filter((line) => line !== "");
        if (status !== 0 && lines.length === 0)
            lines.push("korvelan-fit ended with status " + status + ".");
        byId("report-messages").replaceChildren(...lines.map((line) => {
            const item = document.createElement("li");
            item.textContent = line;
            return item;
        }));
        byId("report").hidden = false;
        byId("report").dataset.file = name;
        byId("report").dataset.status = status;
        reportOpener = opener;
        byId("report-heading").focus();
    }

    byId("close-report").addEventListener("click", () => {
        byId("report").hidden = true;
        const name = byId("report").dataset.file;
        const again = [...document.querySelectorAll("button[data-report]")]
            .find((b) => b.dataset.report === name);
        (again || reportOpener || screen).focus();
    });

    // --- the printout: the printer stream rendered by the program's print preview
    let paperPage = 0;
    let paperPages = 0;

    function showPrintout(page) {
        const path = folder + "/" + PrinterStream;
        const count = callC("korvelan_preview", "number", path, 0);
        if (count === 0) return;
        paperPage = Math.max(0, Math.min(page, count - 1));
        paperPages = callC("korvelan_preview", "number", path, paperPage);
        const width = Module._korvelan_preview_width();
        const height = Module._korvelan_preview_height();
        const rowBytes = Module._korvelan_preview_row_bytes();
        const bits = Module.HEAPU8.subarray(Module._korvelan_preview_bits(),
                                     Module._korvelan_preview_bits() + rowBytes * height);
        const paper = byId("paper");
        paper.width = width;
        paper.height = height;
        const context = paper.getContext("2d", { alpha: false });
        const image = context.createImageData(width, height);
        const pixels = new Uint32Array(image.data.buffer);
        for (let y = 0; y < height; ++y) {
            const row = y * rowBytes;
            const out = y * width;
            for (let x = 0; x < width; ++x) {
                pixels[out + x] = (bits[row + (x >> 3)] & (0x80 >> (x & 7))) ? 0xFF000000 : 0xFFFFFFFF;
            }
        }
        context.putImageData(image, 0, 0);
        const number = "page " + (paperPage + 1) + " of " + paperPages;
        byId("page-number").textContent = number;
        paper.setAttribute("aria-label", "The printout's " + number);
        byId("previous-page").disabled = paperPage === 0;
        byId("next-page").disabled = paperPage + 1 >= paperPages;
        byId("printout").hidden = false;
    }
    byId("previous-page").addEventListener("click", () => showPrintout(paperPage - 1));
    byId("next-page").addEventListener("click", () => showPrintout(paperPage + 1));

    // --- the program
    function settle() {
        const waiters = idleWaiters;
        idleWaiters = [];
        for (const resolve of waiters) resolve();
    }

    window.Module = {
        canvas: screen,
        print: log,
        printErr: log,
        onScreenDrawn() {
            drawnTime = performance.now();
        },
        onScreen(name) {
            showKeys(name);
        },
        onKeyWait() {
            if (folder === null) {
                noteFolder();
                usableMs = performance.now();
                message.textContent = "KORVELAN is running: click the screen and use the keyboard.";
                showKeys(shownScreen);
            } else {
                lookForWrittenFiles();
            }
            keyToScreenMs = keyTime !== null && drawnTime !== null ? drawnTime - keyTime : null;
            keyTime = null;
            settle();
        },
        onProgramEnd(status) {
            ended = status;
            if (folder !== null) lookForWrittenFiles();
            message.textContent = "KORVELAN has ended. Reload the page to start it again " +
                                  "(download first the files you want to keep).";
            showKeys("ended");
            settle();
        },
        onAbort(what) {
            message.textContent = "KORVELAN stopped: " + what;
        },
    };

    window.korvelanPage = {
        idle() {
            if (ended !== null || waiting()) return Promise.resolve();
            return new Promise((resolve) => idleWaiters.push(resolve));
        },
        get usableMs() { return usableMs; },
        get keyToScreenMs() { return keyToScreenMs; },
        get ended() { return ended; },
        get screen() { return shownScreen; },
        get scale() { return scale; },
        screenIndices() {
            const data = screen.getContext("2d").getImageData(0, 0, 640, 480).data;
            const lookup = new Map(Palette.map((c, i) => [(c[0] << 16) | (c[1] << 8) | c[2], i]));
            const indices = new Uint8Array(640 * 480);
            for (let i = 0; i < indices.length; ++i) {
                const rgb = (data[4 * i] << 16) | (data[4 * i + 1] << 8) | data[4 * i + 2];
                indices[i] = lookup.has(rgb) ? lookup.get(rgb) : 255;
            }
            return toBase64(indices);
        },
        paperBits() {
            const paper = byId("paper");
            const data = paper.getContext("2d").getImageData(0, 0, paper.width, paper.height).data;
            const rowBytes = (paper.width + 7) >> 3;
            const bits = new Uint8Array(rowBytes * paper.height);
            for (let y = 0; y < paper.height; ++y) {
                for (let x = 0; x < paper.width; ++x) {
                    if (data[4 * (y * paper.width + x)] < 128) bits[y * rowBytes + (x >> 3)] |= 0x80 >> (x & 7);
                }
            }
            return { width: paper.width, height: paper.height, page: paperPage, pages: paperPages,
                     bits: toBase64(bits) };
        },
    };

    function toBase64(bytes) {
        let text = "";
        for (let i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(text);
    }

    const program = document.createElement("script");
    program.src = "korvelan.js";
    program.onerror = () => {
        message.textContent = "KORVELAN could not be loaded (korvelan.js is missing from the page's folder).";
    };
    document.body.appendChild(program);
})();
