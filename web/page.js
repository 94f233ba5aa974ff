// The page around the program (korvelan.js, korvelan.wasm and the preloaded files of
// korvelan.data, built from web/): it loads the program, scales the screen with square
// pixels, adds the user's files to the program's folder, offers the files the program
// writes for download, shows the printer stream as pages, and asks before the tab drops
// files that were not downloaded.
//
// For tests and demonstrations the page exposes window.korvelanPage:
//   idle()        a promise that resolves when the program waits for a key with none queued
//                 (the canvas then shows the screen that key will answer), or has ended;
//   usableMs      the time from the start of the page's loading to the first such wait,
//                 in ms (null before);
//   keyToScreenMs the time from the last key press to the canvas drawn for the wait that
//                 followed it, in ms (null when no key led to that wait);
//   ended         the program's exit status once it has ended, else null;
//   screenIndices() the canvas as 640 x 480 colour indices of the VGA palette (0..15,
//                 255 for a colour that is none of them), base64-encoded, row by row.
//   paperBits()   the page of the printout shown, a bit per pixel set for ink, rows of
//                 whole bytes, base64-encoded; with its width, height and page count.
"use strict";

(function () {
    const message = document.getElementById("message");
    const frame = document.getElementById("frame");
    const screen = document.getElementById("screen");

    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
        message.textContent =
            "KORVELAN runs as WebAssembly, which this browser does not support or has switched " +
            "off. Open this page in a browser that runs WebAssembly (any current Firefox, " +
            "Chrome, Edge or Safari).";
        frame.hidden = true;
        document.getElementById("keys").hidden = true;
        document.getElementById("files").hidden = true;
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

    // --- the screen, at the largest integer scale that fits the window
    function scaleScreen() {
        const width = frame.clientWidth || window.innerWidth;
        const height = window.innerHeight - 80;
        const scale = Math.max(1, Math.floor(Math.min(width / 640, height / 480)));
        screen.style.width = 640 * scale + "px";
        screen.style.height = "auto";
    }
    window.addEventListener("resize", scaleScreen);
    scaleScreen();
    screen.addEventListener("mousedown", () => screen.focus());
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

    function log(text) {
        const console = document.getElementById("console");
        console.hidden = false;
        console.textContent += text + "\n";
    }

    // --- files: the program's folder, what the user added and what the program wrote
    let folder = null;    // the program's working directory, known once it runs
    const known = new Map();    // name -> "size:mtime" as last seen
    const written = new Map();  // name -> {stamp, downloaded: stamp or null}

    function stampOf(path) {
        const st = FS.stat(path);
        return st.size + ":" + st.mtime.getTime();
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

    // Takes note of the folder as the program found it: nothing there is the program's.
    function noteFolder() {
        folder = FS.cwd();
        for (const name of regularFiles()) known.set(name, stampOf(folder + "/" + name));
    }

    // Finds the files the program has written since the last look.
    function lookForWrittenFiles() {
        let printoutChanged = false;
        for (const name of regularFiles()) {
            const stamp = stampOf(folder + "/" + name);
            if (known.get(name) === stamp) continue;
            known.set(name, stamp);
            const entry = written.get(name) || { stamp: null, downloaded: null };
            entry.stamp = stamp;
            written.set(name, entry);
            if (name === PrinterStream) printoutChanged = true;
        }
        showWrittenFiles();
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
        showWrittenFiles();
        screen.focus();
    }

    function showWrittenFiles() {
        const list = document.getElementById("written");
        list.replaceChildren();
        for (const [name, entry] of [...written.entries()].sort()) {
            const item = document.createElement("li");
            const button = document.createElement("button");
            button.type = "button";
            button.textContent = "Download " + name;
            button.dataset.file = name;
            button.addEventListener("click", () => download(name));
            const size = Number(entry.stamp.split(":")[0]);
            const note = document.createElement("span");
            const fresh = entry.downloaded !== entry.stamp;
            note.className = fresh ? "pending" : "";
            note.textContent = " " + size + " bytes" + (fresh ? ", not downloaded yet" : ", downloaded");
            item.append(button, note);
            list.append(item);
        }
        document.getElementById("none-written").hidden = written.size > 0;
    }

    async function addFiles(files) {
        const notes = [];
        for (const file of files) {
            const name = file.name;
            if (ProgramFiles.includes(name.toLowerCase())) {
                notes.push(name + " is the name of one of the program's own files: rename it first.");
                continue;
            }
            if (name.length > MaxNameLength) {
                notes.push(name + " is longer than the " + MaxNameLength +
                           " characters File input takes: rename it first.");
                continue;
            }
            if (notDownloaded().includes(name) &&
                !window.confirm(name + " was written by the program and not downloaded. Replace it?")) {
                continue;
            }
            const bytes = new Uint8Array(await file.arrayBuffer());
            FS.writeFile(folder + "/" + name, bytes);
            known.set(name, stampOf(folder + "/" + name));
            written.delete(name);
            notes.push("Added " + name + ".");
        }
        document.getElementById("added").textContent = notes.join(" ");
        showWrittenFiles();
        screen.focus();
    }

    const add = document.getElementById("add");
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

    // --- the printout: the printer stream rendered by the program's print preview
    let paperPage = 0;
    let paperPages = 0;

    function showPrintout(page) {
        const path = folder + "/" + PrinterStream;
        const count = Module.ccall("korvelan_preview", "number", ["string", "number"], [path, 0]);
        if (count === 0) return;
        paperPage = Math.max(0, Math.min(page, count - 1));
        paperPages = Module.ccall("korvelan_preview", "number", ["string", "number"], [path, paperPage]);
        const width = Module._korvelan_preview_width();
        const height = Module._korvelan_preview_height();
        const rowBytes = Module._korvelan_preview_row_bytes();
        const bits = HEAPU8.subarray(Module._korvelan_preview_bits(),
                                     Module._korvelan_preview_bits() + rowBytes * height);
        const paper = document.getElementById("paper");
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
        document.getElementById("page-number").textContent = "page " + (paperPage + 1) + " of " + paperPages;
        document.getElementById("previous-page").disabled = paperPage === 0;
        document.getElementById("next-page").disabled = paperPage + 1 >= paperPages;
        document.getElementById("printout").hidden = false;
    }
    document.getElementById("previous-page").addEventListener("click", () => showPrintout(paperPage - 1));
    document.getElementById("next-page").addEventListener("click", () => showPrintout(paperPage + 1));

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
        onKeyWait() {
            if (folder === null) {
                noteFolder();
                usableMs = performance.now();
                message.textContent = "KORVELAN is running: click the screen and use the keyboard.";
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
            const paper = document.getElementById("paper");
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
