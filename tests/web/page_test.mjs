// The page in a real browser: the system's Chromium, headless, on the page served from
// 127.0.0.1. Each session plays keys on the page's keyboard and the same keys as a key
// script to the native program (--headless --keys), and compares the canvas, read back as
// palette indices, with the native screenshots pixel for pixel, and the files the page
// offers for download with the native program's byte for byte; korvelan-fit's reports on
// the page are compared with the native tool's. The page's layout is checked at a laptop's,
// a desktop's and a phone's size (the screenshots are left in the work folder), its
// accessibility with axe-core, and its help. The goals of the page are measured on the way and printed
// beside each goal; they fail nothing, being timings.
//
// node page_test.mjs --page DIR --korvelan BIN --printview BIN --fit BIN --run-dir DIR
//                    --work DIR --node-modules DIR (where npm ci put playwright-core and
//                    axe-core)

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync,
         writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { parseArgs } from "node:util";

import { servePage } from "../../web/serve.mjs";
import { pageInk, screenIndices, writeScreenPng } from "./png.mjs";

const { values: options } = parseArgs({
    options: {
        page: { type: "string" },
        korvelan: { type: "string" },
        printview: { type: "string" },
        fit: { type: "string" },
        "run-dir": { type: "string" },
        work: { type: "string" },
        "node-modules": { type: "string" },
        chromium: { type: "string", default: "/usr/bin/chromium" },
    },
});
for (const name of ["page", "korvelan", "printview", "fit", "run-dir", "work", "node-modules"]) {
    if (!options[name]) throw new Error(`--${name} is missing`);
}
const { chromium } = createRequire(join(options["node-modules"], "index.js"))("playwright-core");
const AxeScript = join(options["node-modules"], "axe-core", "axe.min.js");

const Palette = [
    [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170],
    [170, 0, 0], [170, 0, 170], [170, 85, 0], [170, 170, 170],
    [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255],
    [255, 85, 85], [255, 85, 255], [255, 255, 85], [255, 255, 255],
];
// How long the page may take for anything before the test gives up on it: far beyond any
// goal, only so that a page that never answers fails instead of hanging.
const PatienceMs = 30000;

// --- key scripts, as the native program reads them, for the page's keyboard

const NamedKeys = {
    Enter: "Enter", Esc: "Escape", Backspace: "Backspace", Tab: "Tab", Space: " ",
    Up: "ArrowUp", Down: "ArrowDown", Left: "ArrowLeft", Right: "ArrowRight",
    PgUp: "PageUp", PgDn: "PageDown", Home: "Home", End: "End", Ins: "Insert", Del: "Delete",
    F1: "F1", F2: "F2", F3: "F3", F4: "F4", F5: "F5", F6: "F6", F7: "F7", F8: "F8", F9: "F9",
    F10: "F10",
};

// The steps of a key script: {key} for a key press (the page's key name), {shot} for a
// screenshot. Only what the sessions here use: named keys, "text" without escapes, repeat
// counts, shot: and comments.
function keySteps(script) {
    const steps = [];
    const tokens = script.replace(/#[^\n]*/g, "").match(/"[^"]*"(\*\d+)?|\S+/g) ?? [];
    for (const token of tokens) {
        const [, body, count] = token.match(/^(.*?)(?:\*(\d+))?$/);
        const repeat = count ? Number(count) : 1;
        for (let i = 0; i < repeat; ++i) {
            if (body.startsWith('"')) {
                for (const c of body.slice(1, -1)) steps.push({ key: c, name: c });
            } else if (body.startsWith("shot:")) {
                steps.push({ shot: body.slice(5) });
            } else if (body in NamedKeys) {
                steps.push({ key: NamedKeys[body], name: body });
            } else {
                throw new Error(`no such key in the test's key scripts: ${token}`);
            }
        }
    }
    return steps;
}

// --- the native program

const ProgramFiles = ["ekmod.dkd", "kvbole.fnt", "kvrom.fnt", "kvtimes.fnt"];

// A working directory like the page's: the resource file, the fonts, the sample data files,
// and `extra` files (name -> bytes).
function workingDirectory(name, extra = {}) {
    const dir = join(options.work, name);
    rmSync(dir, { recursive: true, force: true });
    mkdirSync(dir, { recursive: true });
    for (const file of readdirSync(options["run-dir"])) {
        if (ProgramFiles.includes(file) || file.endsWith(".DAT"))
            copyFileSync(join(options["run-dir"], file), join(dir, file));
    }
    for (const [file, bytes] of Object.entries(extra)) writeFileSync(join(dir, file), bytes);
    return dir;
}

function runNative(name, script, extra = {}) {
    const dir = workingDirectory(name, extra);
    writeFileSync(join(dir, "keys.txt"), script);
    const run = spawnSync(options.korvelan, ["--headless", "--keys", "keys.txt"], {
        cwd: dir,
        encoding: "utf8",
    });
    assert.equal(run.status, 0, `the native program on ${name}: ${run.stderr}`);
    return dir;
}

// --- the browser

let server, pageUrl, browser;
const usableTimes = [];

before(async () => {
    ({ server, url: pageUrl } = await servePage(options.page));
    const args = [
        "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
    ];
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    mkdirSync(options.work, { recursive: true });
    const profile = mkdtempSync(join(options.work, "chromium-profile-"));
    browser = await chromium.launchPersistentContext(profile, {
        executablePath: options.chromium,
        args,
        headless: true,
        acceptDownloads: true,
        viewport: { width: 1280, height: 900 },
    });
});

after(async () => {
    await browser?.close();
    server?.close();
    printGoals();
});

function patiently(promise, what) {
    let timer;
    const timeout = new Promise((_, fail) => {
        timer = setTimeout(() => fail(new Error(`the page did not ${what} in ${PatienceMs} ms`)),
                           PatienceMs);
    });
    return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// A fresh page with the program waiting on its title screen.
async function openPage() {
    const page = await browser.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(String(error)));
    page.on("console", (m) => {
        if (m.type() === "error") problems.push(m.text());
    });
    page.problems = problems;
    await page.goto(pageUrl);
    await patiently(page.evaluate(() => korvelanPage.idle()), "start the program");
    usableTimes.push(await page.evaluate(() => korvelanPage.usableMs));
    return page;
}

const idle = (page) => patiently(page.evaluate(() => korvelanPage.idle()), "wait for a key");

// Plays the steps on the page, each key once the program waits for it. Returns the
// screens of the shots (name -> indices) and, for each key, the time from its press to the
// canvas drawn for the next wait.
async function playOnPage(page, script) {
    const shots = new Map();
    const latencies = [];
    for (const step of keySteps(script)) {
        if (step.shot) {
            await idle(page);
            const encoded = await page.evaluate(() => korvelanPage.screenIndices());
            shots.set(step.shot, Buffer.from(encoded, "base64"));
            continue;
        }
        await page.keyboard.press(step.key);
        await idle(page);
        latencies.push({ key: step.name, ms: await page.evaluate(() => korvelanPage.keyToScreenMs) });
    }
    return { shots, latencies };
}

function expectSameScreens(name, nativeDir, shots) {
    assert.ok(shots.size > 0);
    const failures = [];
    for (const [shot, actual] of shots) {
        const expected = screenIndices(readFileSync(join(nativeDir, shot)));
        let differing = 0, first = null;
        for (let i = 0; i < expected.length; ++i) {
            if (expected[i] === actual[i]) continue;
            if (first === null) first = i;
            ++differing;
        }
        if (differing === 0) continue;
        const browserShot = join(options.work, `${name}-${shot.replace(/\.png$/, "")}-BROWSER.png`);
        writeFileSync(browserShot, writeScreenPng(actual, Palette));
        failures.push(`${shot}: ${differing} pixels differ, the first at (${first % 640}, ` +
                      `${Math.floor(first / 640)}): ${expected[first]} natively, ` +
                      `${actual[first]} in the browser (${browserShot})`);
    }
    assert.deepEqual(failures, []);
}

async function downloadFile(page, name) {
    const [download] = await Promise.all([
        page.waitForEvent("download"),
        page.click(`button[data-file="${name}"]`),
    ]);
    assert.equal(download.suggestedFilename(), name);
    const path = join(options.work, "downloads", name);
    await download.saveAs(path);
    return readFileSync(path);
}

// Whether closing the page asks first: either the browser asks (and the page, told to stay,
// stays open) or the page closes.
async function closingAsks(page) {
    const outcome = patiently(new Promise((done) => {
        page.once("dialog", async (dialog) => {
            assert.equal(dialog.type(), "beforeunload");
            await dialog.dismiss();
            done(true);
        });
        page.once("close", () => done(false));
    }), "ask or close");
    await page.close({ runBeforeUnload: true });
    const asked = await outcome;
    assert.equal(page.isClosed(), !asked);
    return asked;
}

// --- the goals

const goals = { wasmBytes: null, arrow: [], body: [] };

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
}

function printGoals() {
    const ms = (v) => `${v.toFixed(1)} ms`;
    const rows = [
        ["page usable after loading from 127.0.0.1 (the slowest of the loads)",
         usableTimes.length ? ms(Math.max(...usableTimes)) : "not measured", "1000 ms or less"],
        ["korvelan.wasm, korvelan-fit's code in it", goals.wasmBytes === null ? "not measured"
             : `${(goals.wasmBytes / 1048576).toFixed(2)} MB`, "3 MB or less"],
        ["key press to the redrawn canvas: the arrow on LONG.DAT (median, max)",
         goals.arrow.length ? `${ms(median(goals.arrow))}, ${ms(Math.max(...goals.arrow))}` : "not measured",
         "16 ms or less"],
        ["key press to the redrawn canvas: adding a body on LONG.DAT (median, max)",
         goals.body.length ? `${ms(median(goals.body))}, ${ms(Math.max(...goals.body))}` : "not measured",
         "16 ms or less"],
    ];
    const lines = rows.map(([what, measured, goal]) =>
        `  ${what.padEnd(74)} ${measured.padEnd(18)} goal: ${goal}`);
    const text = "Goals of the page (timings reported, not tested):\n" + lines.join("\n") + "\n";
    console.log("\n" + text);
    // ./test.sh prints them after the tests.
    writeFileSync(join(options.work, "goals.txt"), text);
}

// --- the sessions

test("the program, with korvelan-fit's code, is 3 MB of WebAssembly or less", () => {
    goals.wasmBytes = statSync(join(options.page, "korvelan.wasm")).size;
    assert.ok(goals.wasmBytes <= 3 * 1048576, `korvelan.wasm holds ${goals.wasmBytes} bytes`);
    // korvelan-fit is compiled in, not fetched apart.
    assert.deepEqual(readdirSync(options.page).filter((f) => f.endsWith(".wasm")), ["korvelan.wasm"]);
});

// A sphere on SPHERE.DAT, refined with the fitting aids, saved, shown in Result notes,
// printed, and a help page. The title is left with Space and a typing slip is taken back
// with Backspace: neither may scroll the page or leave it.
const SphereSession = `
shot:title.png
Space
shot:main.png
Enter "SPHEX" Backspace "RE.DAT" Enter        # File input
shot:profile.png
"0" Right*10
shot:arrow.png
"P" "4000" Enter "25" Enter "30" Enter "y"    # a sphere
shot:sphere.png
"M"                                           # the fitting aids: the misfit panel,
shot:misfit.png
"R"                                           # the residual curve,
shot:residuals.png
"F"                                           # refinement and its notice,
shot:refined.png
Enter
shot:afterrefine.png
"D"                                           # the section with the fit's crosses,
shot:section.png
Esc
Del                                           # taken back and put back again,
shot:takenback.png
Ins
shot:putback.png
"G" "-12.5" Enter                             # the arrow to a typed x
shot:goto.png
Esc
Down*2 Enter "SPHERE.MOD" Enter               # Model saving
shot:saved.png
Right Down*2 Enter                            # Result notes
shot:notes.png
Esc
Enter "plot" Enter                            # Graphic output
shot:printed.png
Right Down*3 Enter                            # the sphere's help page and its legend
shot:help.png
PgDn
shot:legend.png
PgUp Esc
shot:afterhelp.png
Esc "y"
`;

test("a session on SPHERE.DAT: the screens, the saved model and the printer stream are the desktop's", async () => {
    const nativeDir = runNative("sphere", SphereSession);
    const page = await openPage();
    const { shots } = await playOnPage(page, SphereSession);
    assert.equal(await page.evaluate(() => korvelanPage.ended), 0);
    expectSameScreens("sphere", nativeDir, shots);
    assert.equal(await page.evaluate(() => window.scrollY), 0, "a key scrolled the page");

    // The print preview shows the native preview's pages.
    const pagesDir = join(options.work, "sphere-pages");
    mkdirSync(pagesDir, { recursive: true });
    const preview = spawnSync(options.printview, [join(nativeDir, "korvelan.prn"), join(pagesDir, "page.png")]);
    assert.equal(preview.status, 0);
    const nativePages = readdirSync(pagesDir).sort();
    const paper = await page.evaluate(() => korvelanPage.paperBits());
    assert.equal(paper.pages, nativePages.length);
    const native = pageInk(readFileSync(join(pagesDir, nativePages[paper.page])));
    assert.deepEqual([paper.width, paper.height], [native.width, native.height]);
    assert.ok(Buffer.from(paper.bits, "base64").equals(native.ink), "the printout's page differs");

    // Files not downloaded are not dropped without asking; downloaded, they are the native ones.
    assert.equal(await closingAsks(page), true);
    assert.ok(readFileSync(join(nativeDir, "SPHERE.MOD")).equals(await downloadFile(page, "SPHERE.MOD")));
    assert.equal(await closingAsks(page), true, "the printer stream is not downloaded yet");
    assert.ok(readFileSync(join(nativeDir, "korvelan.prn")).equals(await downloadFile(page, "korvelan.prn")));
    assert.deepEqual(page.problems, []);
    assert.equal(await closingAsks(page), false);
});

// LONG.DAT, a long profile: the arrow a pixel at a time, then bodies added one after another.
function longSession(bodies) {
    let script = `Enter Enter "LONG.DAT" Enter "1" Right*30\nshot:arrow.png\n`;
    for (let i = 0; i < bodies; ++i)
        script += `"3" Right*20 "C" "2000" Enter "35" Enter "45" Enter "y"\n`;
    return script + "shot:bodies.png\nEsc Esc \"y\"\n";
}

test("LONG.DAT: the arrow and bodies added, the screens as the desktop's (and the time to each redraw)", async () => {
    const script = longSession(8);
    const nativeDir = runNative("long", script);
    const page = await openPage();
    const { shots, latencies } = await playOnPage(page, script);
    expectSameScreens("long", nativeDir, shots);
    const steps = keySteps(script).filter((s) => !s.shot);
    latencies.forEach((l, i) => {
        if (l.ms === null) return;
        // The arrow's presses after the file is loaded, and each "y" that accepts a body.
        if (steps[i].name === "Right" && i > 14) goals.arrow.push(l.ms);
        if (steps[i].name === "y" && i < steps.length - 1) goals.body.push(l.ms);
    });
    assert.ok(goals.arrow.length >= 30 && goals.body.length === 8);
    assert.deepEqual(page.problems, []);
    await page.close();
});

// A on LONG.DAT with twelve bodies (a search of some seconds): while it searches the page
// goes on (its script reads the canvas) and the status line shows the search's bar; Escape on
// the page ends the search, whose notice then waits for its key over the plot, and the status
// line is as it was.
test("A on the page: the search's bar while the page answers, Escape ends the search", async () => {
    const page = await openPage();
    await playOnPage(page, longSession(12).split("shot:bodies.png")[0]);
    const canvas = async () =>
        Buffer.from(await page.evaluate(() => korvelanPage.screenIndices()), "base64");
    const at = (screen, x, y) => screen[y * 640 + x];
    const statusLine = (screen) => screen.subarray(455 * 640);
    const before = await canvas();
    await page.keyboard.press("a");
    const started = Date.now();
    // The bar's frame, black where the status line is grey (interpretation/status_progress.h).
    while (!(at(await canvas(), 300, 462) === 0 && at(await canvas(), 455, 472) === 0)) {
        assert.ok(Date.now() - started < PatienceMs, "the search's bar never showed");
        await new Promise((resolve) => setTimeout(resolve, 20));
    }
    await page.keyboard.press("Escape");
    await idle(page);
    const notice = await canvas();
    for (const [x, y] of [[400, 104], [590, 108]]) {
        assert.equal(at(notice, x, y), 7, "no notice waits: the Escape did not reach the search");
    }
    assert.ok(statusLine(notice).equals(statusLine(before)), "the status line is not as it was");
    await playOnPage(page, `Enter Esc Esc "y"`);
    assert.equal(await page.evaluate(() => korvelanPage.ended), 0);
    assert.deepEqual(page.problems, []);
    await page.close();
});

// A survey line of 100 000 points, the most a profile holds, 1 m apart: File input, a sphere
// placed and refined with F, the misfit panel, the model saved; the screens as the desktop's,
// and korvelan-fit's report on the model saved as the native tool's. The memory the page's
// program asks for grows with it.
const LineSession = `
Enter
Enter "LINE.DAT" Enter
shot:line.png
"G" "61000" Enter "P" "15000" Enter "35" Enter "150" Enter "y" "M"
shot:body.png
"F"
shot:refined.png
Space Esc
Down*2 Enter "LINE.MOD" Enter
`;

function longLine() {
    const cos = Math.cos(160 * 3.14 / 180), sin = Math.sin(160 * 3.14 / 180);
    const lines = [];
    for (let i = 0; i < 100000; ++i) {
        const d = i - 61000, q = d * d + 1600;
        const v = 25 * 20000 * (d * cos - 40 * sin) / (q * Math.sqrt(q)) + 0.5 * Math.sin(0.37 * i);
        lines.push(`${i} ${v.toFixed(4)}`);
    }
    return Buffer.from(lines.join("\n") + "\n");
}

test("a line of 100 000 points: opened, fitted with F and by korvelan-fit as on the desktop", async () => {
    const files = { "LINE.DAT": longLine() };
    const nativeDir = runNative("line", LineSession + "Esc \"y\"\n", files);
    const page = await openPage();
    await page.setInputFiles("#add", [{ name: "LINE.DAT", mimeType: "text/plain", buffer: files["LINE.DAT"] }]);
    await page.waitForFunction(() => document.getElementById("added").textContent !== "");
    const { shots } = await playOnPage(page, LineSession);
    expectSameScreens("line", nativeDir, shots);
    expectSameReport(await reportOnPage(page, "LINE.MOD"), nativeReport(nativeDir, "LINE.MOD"), "LINE.MOD");
    assert.deepEqual(page.problems, []);
    await page.close();
});

// The user's own files: a profile, a piece of a binary file and a letter named as data and
// model files, and names the page refuses (one of the program's own files, and one longer
// than File input takes).
const OwnFilesSession = `
Enter
Enter "MYLINE.DAT" Enter "0" Right*5 "S" "30" Enter "10" Enter "60" Enter "50" Enter "y"
shot:myline.png
Esc Enter "BINARY.DAT" Enter
shot:binary.png
Enter Down*3 Enter "LETTER.MOD" Enter
shot:letter.png
Enter Down*3 Enter "NOSUCH.MOD" Enter
shot:nosuch.png
Enter Esc "y"
`;

test("the user's own files: read as the desktop reads them, its own messages for those that are no data", async () => {
    const files = {
        "MYLINE.DAT": readFileSync(join(options["run-dir"], "SHEET.DAT")),
        "BINARY.DAT": readFileSync(join(options["run-dir"], "kvtimes.fnt")).subarray(0, 3000),
        "LETTER.MOD": Buffer.from("Dear colleague,\r\nthe profile is attached.\r\n"),
    };
    const nativeDir = runNative("own-files", OwnFilesSession, files);
    const page = await openPage();
    const upload = (name, buffer) => ({ name, mimeType: "application/octet-stream", buffer });
    await page.setInputFiles("#add", [
        ...Object.entries(files).map(([name, bytes]) => upload(name, bytes)),
        upload("kvtimes.fnt", Buffer.from("not a font")),
        upload("SIXTEEN_CHARS.DA", Buffer.from("0 1\n")),
    ]);
    await page.waitForFunction(() => document.getElementById("added").textContent !== "");
    const added = await page.textContent("#added");
    assert.match(added, /Added MYLINE\.DAT\. Added BINARY\.DAT\. Added LETTER\.MOD\./);
    assert.match(added, /kvtimes\.fnt is the name of one of the program's own files/);
    assert.match(added, /SIXTEEN_CHARS\.DA is longer than the 15 characters/);
    // The fonts are untouched: every screen below is drawn with them.
    const { shots } = await playOnPage(page, OwnFilesSession);
    expectSameScreens("own-files", nativeDir, shots);
    // Nothing was written, so closing asks nothing.
    assert.deepEqual(page.problems, []);
    assert.equal(await closingAsks(page), false);
});

// --- the columns of a data file with a header

// A sphere on the profile loaded, and the model saved as NAME.
const sphereSaved = (name) =>
    `"P" "50" Enter "10" Enter "30" Enter "y" Esc Down*2 Enter "${name}" Enter\n`;

test("data files with a header: the page shows the columns File input takes, and File input reads the columns and the line chosen there as --columns and --line", async () => {
    const samples = new URL("../../samples/", import.meta.url);
    const files = {
        "LINES.CSV": readFileSync(new URL("LINES.CSV", samples)),
        "TRAVERSE.CSV": readFileSync(new URL("TRAVERSE.CSV", samples)),
    };
    // The same choices on the native command line, each model saved after a sphere.
    const native = (name, script, args) => {
        const dir = workingDirectory(name, files);
        writeFileSync(join(dir, "keys.txt"), script + "Esc \"y\"\n");
        const run = spawnSync(options.korvelan, ["--headless", "--keys", "keys.txt", ...args],
                              { cwd: dir, encoding: "utf8" });
        assert.equal(run.status, 0, `${args.join(" ")}: ${run.stderr}`);
        return dir;
    };
    const lineDir = native("columns-line", "Enter Space " + sphereSaved("P2.MOD"),
                           ["--line", "1=P2", "LINES.CSV"]);
    const counterDir = native("columns-counter", "Enter " + sphereSaved("ST.MOD"),
                              ["--columns", "1,4", "TRAVERSE.CSV"]);

    const page = await openPage();
    await page.setInputFiles("#add", Object.entries(files).map(([name, buffer]) =>
        ({ name, mimeType: "text/csv", buffer })));
    await page.waitForFunction(() => document.getElementById("added").textContent !== "");
    const panel = (name) => `#own details[data-reading="${name}"]`;
    const shown = (name) => page.textContent(`${panel(name)} .reading-text`);
    const reason = (name) => page.textContent(`${panel(name)} .reason`);

    // What the header makes File input take.
    assert.equal(await shown("LINES.CSV"),
                 "x: Abstand (m), V: SP (mV), the whole file (2 lines in Profil)");
    assert.match(await reason("LINES.CSV"), /reads the whole file/);
    assert.equal(await shown("TRAVERSE.CSV"), "x: along Easting and Northing, V: SP_mV");
    assert.match(await reason("TRAVERSE.CSV"), /distance along the line through the stations/);

    // Opened from the keyboard, every select of the panel is reached by Tab: the line's
    // among them, the easting's and northing's only once x is taken from both.
    await page.focus(`${panel("LINES.CSV")} summary`);
    await page.keyboard.press("Enter");
    const roles = [];
    for (let i = 0; i < 6; ++i) {
        await page.keyboard.press("Tab");
        roles.push(await page.evaluate(() => document.activeElement.dataset.role ?? null));
    }
    assert.deepEqual(roles.slice(0, 4), ["x", "v", "line-column", "line"], roles.join(" "));
    assert.deepEqual(await page.evaluate((p) => [...document.querySelectorAll(`${p} select[data-role=line] option`)]
        .map((o) => o.textContent), panel("LINES.CSV")), ["the whole file", "P1", "P2"]);

    // The choices: the second line, and x from the stations' counter.
    await page.selectOption(`${panel("LINES.CSV")} select[data-role=line]`, "P2");
    assert.equal(await shown("LINES.CSV"), "x: Abstand (m), V: SP (mV), line P2 (chosen)");
    await page.click(`${panel("TRAVERSE.CSV")} summary`);
    assert.equal(await page.isVisible(`${panel("TRAVERSE.CSV")} select[data-role=easting]`), true);
    await page.selectOption(`${panel("TRAVERSE.CSV")} select[data-role=x]`, "1");
    assert.equal(await page.isVisible(`${panel("TRAVERSE.CSV")} select[data-role=easting]`), false);
    assert.equal(await shown("TRAVERSE.CSV"), "x: Station, V: SP_mV (chosen)");
    // x and V from one column is no reading, and said so before File input tries it.
    await page.selectOption(`${panel("TRAVERSE.CSV")} select[data-role=v]`, "1");
    assert.match(await shown("TRAVERSE.CSV"), /^x: Station, V: Station: File input cannot read it so \(.*twice\)/);
    await page.selectOption(`${panel("TRAVERSE.CSV")} select[data-role=v]`, "4");

    // File input by keys reads each file as chosen: the models saved are the native ones.
    await page.focus("#screen");
    await playOnPage(page, `Enter Enter "LINES.CSV" Enter Space ${sphereSaved("P2.MOD")}
        Enter "TRAVERSE.CSV" Enter ${sphereSaved("ST.MOD")}`);
    const saved = (name) => page.evaluate((n) => [...FS.readFile(FS.cwd() + "/" + n)], name);
    assert.deepEqual(Buffer.from(await saved("P2.MOD")), readFileSync(join(lineDir, "P2.MOD")));
    assert.deepEqual(Buffer.from(await saved("ST.MOD")), readFileSync(join(counterDir, "ST.MOD")));

    // A choice taken back to the header's is no choice: File input reads the whole file.
    await page.selectOption(`${panel("LINES.CSV")} select[data-role=line]`, "");
    assert.equal(await shown("LINES.CSV"),
                 "x: Abstand (m), V: SP (mV), the whole file (2 lines in Profil)");
    await playOnPage(page, `Enter "LINES.CSV" Enter Space ${sphereSaved("ALL.MOD")}`);
    assert.match(Buffer.from(await saved("ALL.MOD")).toString(), /^ +122\r?$/m);

    await page.addScriptTag({ path: AxeScript });
    const violations = await page.evaluate(async () =>
        (await axe.run("#own", { resultTypes: ["violations"] })).violations
            .filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => v.id));
    assert.deepEqual(violations, []);

    // Once the program has ended, a choice has no program to keep it and is shown as none.
    await page.focus("#screen");
    await playOnPage(page, `Esc "y"`);
    assert.equal(await page.evaluate(() => korvelanPage.ended), 0);
    await page.selectOption(`${panel("LINES.CSV")} select[data-role=line]`, "P1");
    assert.equal(await shown("LINES.CSV"), "x: Abstand (m), V: SP (mV), line P1");
    assert.deepEqual(page.problems, []);
    await page.close();
});

test("a browser without WebAssembly: the page says so in plain text", async () => {
    const page = await browser.newPage();
    await page.addInitScript(() => {
        delete window.WebAssembly;
    });
    const requested = [];
    page.on("request", (r) => requested.push(new URL(r.url()).pathname));
    await page.goto(pageUrl);
    assert.match(await page.textContent("#message"), /WebAssembly, which this browser does not support/);
    assert.equal(await page.isVisible("#screen"), false);
    assert.ok(!requested.includes("/korvelan.js") && !requested.includes("/korvelan.wasm"));
    await page.close();
});

test("Help: the README and the manual, opened at the keys, with every picture they show", async () => {
    const page = await browser.newPage();
    const failed = [];
    page.on("response", (r) => {
        if (r.status() >= 400) failed.push(`${new URL(r.url()).pathname}: ${r.status()}`);
    });
    await page.goto(pageUrl);
    await Promise.all([page.waitForURL(/help\.html#using-it$/), page.click("#help-link")]);
    await page.waitForLoadState("load");
    assert.equal(await page.evaluate(() => document.getElementById(location.hash.slice(1))?.textContent),
                 "Using it");
    const pictures = await page.evaluate(() => [...document.images].map((i) => [i.getAttribute("src"), i.naturalWidth]));
    for (const shown of ["docs/screen-fitting.png", "docs/printout.png", "docs/page.png"]) {
        assert.ok(pictures.some(([src]) => src === shown), `${shown} in ${JSON.stringify(pictures)}`);
    }
    assert.deepEqual(pictures.filter(([, width]) => width === 0), []);
    // The README's links into the manual lead within the help.
    const fitLink = await page.evaluate(() =>
        [...document.querySelectorAll("main a")].find((a) => a.textContent === "korvelan-fit")?.getAttribute("href"));
    assert.equal(fitLink, "#korvelan-fit-refinement-with-standard-errors");
    assert.deepEqual(failed, []);
    await page.close();
});

// --- added file names

test("added file names: the last part of the path only, refused with a note unless File input can type it", async () => {
    const page = await openPage();
    const cases = [
        // given name, the name added (null: refused), the note
        ["../UP.DAT", "UP.DAT", /^Added UP\.DAT\.$/],
        ["a/b.DAT", "b.DAT", /^Added b\.DAT\.$/],
        ["FIFTEEN_CHARS.D", "FIFTEEN_CHARS.D", /^Added FIFTEEN_CHARS\.D\.$/],
        ["with space.dat", "with space.dat", /^Added with space\.dat\.$/],
        ["", null, /^“” names no file/],
        [".", null, /^“\.” names no file/],
        ["..", null, /^“\.\.” names no file/],
        ["dir/", null, /^“dir\/” names no file/],
        ["TAB\t.DAT", null, /^“TAB\\x09\.DAT” holds characters that File input cannot type/],
        ["DEL\x7f.DAT", null, /^“DEL\\x7f\.DAT” holds characters/],
        ["ÄÖÜ.DAT", null, /^“ÄÖÜ\.DAT” holds characters/],
        ["ÄÄÄÄÄÄÄÄÄÄÄ.DAT", null, /holds characters that File input cannot type/],  // 15 UTF-16 units
        ["SIXTEEN_CHARS.DA", null, /^SIXTEEN_CHARS\.DA is longer than the 15 characters/],
        ["x/KVTIMES.FNT", null, /^KVTIMES\.FNT is the name of one of the program's own files/],
    ];
    const before = await page.evaluate(() => ({ top: FS.readdir("/"), folder: FS.readdir(FS.cwd()) }));
    for (const [given, added, note] of cases) {
        await page.evaluate(() => { document.getElementById("added").textContent = ""; });
        await page.setInputFiles("#add", [{ name: given, mimeType: "text/plain", buffer: Buffer.from("0 1\n") }]);
        await page.waitForFunction(() => document.getElementById("added").textContent !== "");
        assert.match(await page.textContent("#added"), note, JSON.stringify(given));
        if (added !== null) {
            assert.equal(await page.evaluate((n) => FS.readFile(FS.cwd() + "/" + n, { encoding: "utf8" }), added),
                         "0 1\n", JSON.stringify(given));
        }
    }
    const after = await page.evaluate(() => ({ top: FS.readdir("/"), folder: FS.readdir(FS.cwd()) }));
    // Nothing was written outside the program's folder, nor under a refused name.
    assert.deepEqual(after.top, before.top);
    assert.deepEqual(after.folder.filter((n) => !before.folder.includes(n)).sort(),
                     cases.map(([, added]) => added).filter((n) => n !== null).sort());
    assert.equal(await page.textContent("#own li[data-file='UP.DAT'] .name"), "UP.DAT");
    assert.deepEqual(page.problems, []);
    await page.close();
});

// --- the keys of the current screen, and the keyboard beyond the screen

test("the keyboard: the keys of the screen the program is on, Ctrl+M leaves the screen, and every control is reached", async () => {
    const page = await openPage();
    const keys = () => page.evaluate(() => ({
        screen: document.getElementById("keys-screen").textContent,
        rows: [...document.querySelectorAll("#keys-rows th")].map((th) => th.textContent),
        text: document.getElementById("keys-rows").textContent,
    }));
    // The rows are the program's own --help.
    const help = spawnSync(options.korvelan, ["--help"], { encoding: "utf8" }).stdout;
    assert.match(help, /Title screen +any key goes on; Esc ends the program/);
    assert.deepEqual(await keys(), { screen: "the title screen", rows: ["Title screen"],
                                     text: "Title screenany key goes on; Esc ends the program" });

    // Ctrl+M leaves the screen; the program has not seen a key.
    const title = await page.evaluate(() => korvelanPage.screenIndices());
    await page.keyboard.press("Control+m");
    assert.equal(await page.evaluate(() => document.activeElement.id), "add");
    await page.waitForTimeout(50);
    assert.equal(await page.evaluate(() => korvelanPage.screen), "title");
    assert.equal(await page.evaluate(() => korvelanPage.screenIndices()), title);

    // Tab from there reaches every control of the panel, and the screen again; each shows
    // its focus.
    const reached = [];
    for (let i = 0; i < 20; ++i) {
        await page.keyboard.press("Tab");
        const focus = await page.evaluate(() => {
            const e = document.activeElement;
            const style = getComputedStyle(e.closest(".button") ?? e);
            return { what: e.id || e.tagName.toLowerCase(), outline: style.outlineStyle };
        });
        reached.push(focus.what);
        if (focus.what !== "body") assert.notEqual(focus.outline, "none", `${focus.what} shows no focus`);
        if (focus.what === "screen") break;
    }
    assert.ok(reached.includes("summary") && reached.includes("help-link") && reached.at(-1) === "screen",
              reached.join(" "));

    // The screen's keys follow the program: the menu, then File input and its run.
    await page.keyboard.press("Enter");
    await idle(page);
    assert.deepEqual((await keys()).rows, ["Menus"]);
    await page.keyboard.press("Enter");
    await idle(page);
    const fileInput = await keys();
    assert.equal(fileInput.screen, "File input");
    assert.deepEqual(fileInput.rows, ["Text fields", "Interpretation run", "Body parameters",
                                      "Fitting aids", "Messages"]);
    await page.keyboard.press("Escape");
    await idle(page);
    assert.deepEqual((await keys()).rows, ["Menus"]);
    // The table folds away and opens again from the keyboard.
    await page.focus("#keys summary");
    await page.keyboard.press("Enter");
    assert.equal(await page.evaluate(() => document.getElementById("keys").open), false);
    await page.keyboard.press("Enter");
    assert.equal(await page.evaluate(() => document.getElementById("keys").open), true);
    assert.deepEqual(page.problems, []);
    await page.close();
});

// --- korvelan-fit's report, the layout at three sizes, accessibility

// The numbers of a report and the text around them.
function reportParts(text) {
    const numbers = [];
    const skeleton = text.replace(/-?\d+(?:\.\d+)?(?:e[+-]?\d+)?/gi, (n) => {
        numbers.push(n);
        return "#";
    });
    return { skeleton, numbers };
}

// Whether the number the page printed equals the native one to 5 significant digits, or,
// for a number printed with fewer, to one unit in its last digit.
function sameToFiveDigits(pageText, nativeText) {
    const a = Number(pageText), b = Number(nativeText);
    const decimals = (nativeText.split("e")[0].split(".")[1] ?? "").length;
    const lastDigit = 10 ** (-decimals) * 10 ** Number(nativeText.split(/e/i)[1] ?? 0);
    const fifthDigit = b === 0 ? 0 : 10 ** (Math.floor(Math.log10(Math.abs(b))) - 4);
    return Math.abs(a - b) <= Math.max(lastDigit, fifthDigit / 2) * (1 + 1e-9);
}

function expectSameReport(onPage, native, name) {
    assert.equal(onPage.status, native.status, `${name}: the exit status`);
    for (const part of ["text", "messages"]) {
        const p = reportParts(onPage[part]), n = reportParts(native[part]);
        assert.equal(p.skeleton, n.skeleton, `${name}: the ${part} around the numbers`);
        p.numbers.forEach((number, i) => {
            assert.ok(sameToFiveDigits(number, n.numbers[i]),
                      `${name}: ${number} on the page, ${n.numbers[i]} natively`);
        });
    }
}

function nativeReport(dir, name) {
    const run = spawnSync(options.fit, [name], { cwd: dir, encoding: "utf8" });
    return { status: run.status, text: run.stdout, messages: run.stderr };
}

async function reportOnPage(page, name) {
    await page.click(`button[data-report="${name}"]`);
    await page.waitForFunction((n) => document.getElementById("report-heading").textContent === "Refine report: " + n &&
                                      !document.getElementById("report").hidden, name);
    return page.evaluate(() => ({
        status: Number(document.getElementById("report").dataset.status),
        text: document.getElementById("report-text").textContent,
        messages: [...document.querySelectorAll("#report-messages li")].map((li) => li.textContent + "\n").join(""),
    }));
}

// BODIES.DAT fitted by hand (the manual's example) and a sphere on a profile of three points,
// which cannot be refined: the user's model files. The session reads the first, shows the
// fitting aids, saves it as FIT.MOD, prints it on two pages and goes back into the run.
const ReportSession = `
Enter
Down*3 Enter "BODIES.MOD" Enter              # Model input of the user's file
"M" "R"
shot:loaded.png
Esc
Down*2 Enter "FIT.MOD" Enter                 # Model saving
Right Enter "BODIES.DAT by hand" Enter       # Graphic output, twice
Enter "Page two" Enter
Left Down Enter                              # Interpretation
shot:run.png
`;

// The layout rules at the page's size: no horizontal scroll, every element inside the
// viewport's width, the screen at its scale.
async function layoutAt(page) {
    return page.evaluate(() => {
        const width = document.documentElement.clientWidth;
        const outside = [];
        for (const e of document.querySelectorAll("body *")) {
            if (e.parentElement.closest(".scroller")) continue;  // scrolls in its own box
            const r = e.getBoundingClientRect();
            if (r.width === 0 && r.height === 0) continue;
            if (r.left < -0.5 || r.right > width + 0.5)
                outside.push(`${e.tagName.toLowerCase()}#${e.id}.${e.className}: ${r.left}..${r.right}`);
        }
        const box = (id) => {
            const r = (typeof id === "string" ? document.getElementById(id) : id).getBoundingClientRect();
            return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
        };
        return {
            width, height: window.innerHeight, scrollWidth: document.documentElement.scrollWidth,
            scale: korvelanPage.scale, outside, screen: box("screen"), panel: box("panel"),
            firstItems: [box("folder-heading"), box(document.querySelector("#samples li")), box("add-label")],
            keyboardNeeded: !document.getElementById("keyboard-needed").hidden,
        };
    });
}

function inView(box, view) {
    return box.left >= 0 && box.top >= 0 && box.right <= view.width + 0.5 && box.bottom <= view.height + 0.5;
}

test("model files in the folder: korvelan-fit's report as the native tool's, the layout at three sizes, no serious accessibility problem", async (t) => {
    const fixtures = {
        "BODIES.MOD": readFileSync(join(runNative("bodies-fit", readFileSync(new URL("../../docs/bodies-fit.keys", import.meta.url), "utf8")), "BODIES.MOD")),
        "TINY.DAT": Buffer.from("0 1\n10 3\n20 1\n"),
    };
    fixtures["TINY.MOD"] = readFileSync(join(runNative("tiny", `Enter Enter "TINY.DAT" Enter
        "P" "100" Enter "5" Enter "0" Enter "y" Esc Down*2 Enter "TINY.MOD" Enter Esc "y"`, fixtures), "TINY.MOD"));
    const nativeDir = runNative("report", ReportSession + "Esc Esc \"y\"\n", fixtures);
    const page = await openPage();
    await page.setViewportSize({ width: 1366, height: 768 });
    await page.setInputFiles("#add", Object.entries(fixtures).map(([name, buffer]) =>
        ({ name, mimeType: "application/octet-stream", buffer })));
    await page.waitForFunction(() => document.getElementById("added").textContent !== "");
    const { shots } = await playOnPage(page, ReportSession);
    expectSameScreens("report", nativeDir, shots);
    const folderBefore = await page.evaluate(() => FS.readdir(FS.cwd()).map((n) => [n, FS.stat(FS.cwd() + "/" + n).mtime.getTime()]));

    await t.test("each model file, the user's and the program's, has the native korvelan-fit's report", async () => {
        const reports = await page.evaluate(() => [...document.querySelectorAll("button[data-report]")].map((b) => b.dataset.report));
        assert.deepEqual(reports.sort(), ["BODIES.MOD", "FIT.MOD", "TINY.MOD"]);
        // Reached by the keyboard too: from the screen, Ctrl+M, then Tab.
        await page.focus("#screen");
        await page.keyboard.press("Control+m");
        const focusedReport = () => page.evaluate(() => document.activeElement.dataset.report ?? null);
        let focused = await focusedReport();
        for (let i = 0; i < 20 && focused !== "BODIES.MOD"; ++i) {
            await page.keyboard.press("Tab");
            focused = await focusedReport();
        }
        assert.equal(focused, "BODIES.MOD");
        await page.keyboard.press("Enter");
        await page.waitForFunction(() => !document.getElementById("report").hidden);
        assert.equal(await page.evaluate(() => document.activeElement.id), "report-heading");
        for (const name of ["TINY.MOD", "FIT.MOD", "BODIES.MOD"]) {
            const onPage = await reportOnPage(page, name);
            expectSameReport(onPage, nativeReport(nativeDir, name), name);
        }
        assert.match(await page.textContent("#report-text"), /BODIES\.MOD: refined in \d+ steps/);
        // The file of the program's folder that is no model has no report.
        assert.equal(await page.$("li[data-file='TINY.DAT'] button"), null);
        // Reports write nothing into the folder.
        assert.deepEqual(await page.evaluate(() => FS.readdir(FS.cwd()).map((n) => [n, FS.stat(FS.cwd() + "/" + n).mtime.getTime()])), folderBefore);
    });

    await t.test("the printout's pages are turned while the program waits", async () => {
        const pagesDir = join(options.work, "report-pages");
        mkdirSync(pagesDir, { recursive: true });
        assert.equal(spawnSync(options.printview, [join(nativeDir, "korvelan.prn"), join(pagesDir, "page.png")]).status, 0);
        assert.equal(await page.textContent("#page-number"), "page 2 of 2");
        await page.click("#previous-page");
        assert.equal(await page.textContent("#page-number"), "page 1 of 2");
        const paper = await page.evaluate(() => korvelanPage.paperBits());
        assert.ok(Buffer.from(paper.bits, "base64").equals(pageInk(readFileSync(join(pagesDir, "page-1.png"))).ink));
        assert.equal(await page.evaluate(() => document.getElementById("previous-page").disabled), true);
    });

    await t.test("the layout at 1366 x 768, 1920 x 1080 and 390 x 844", async () => {
        for (const [width, height, scale] of [[1366, 768, 1], [1920, 1080, 2], [390, 844, null]]) {
            await page.setViewportSize({ width, height });
            await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
            await page.evaluate(() => window.scrollTo(0, 0));
            await page.screenshot({ path: join(options.work, `page-${width}x${height}.png`) });
            const view = await layoutAt(page);
            const size = `${width} x ${height}`;
            assert.ok(view.scrollWidth <= view.width, `${size}: the page scrolls sideways (${view.scrollWidth} px)`);
            assert.deepEqual(view.outside, [], `${size}: elements beyond the viewport's width`);
            assert.equal(view.screen.width / 640, view.scale, size);
            assert.ok(Math.abs(view.screen.height - 480 * view.scale) < 0.01, size);
            if (scale !== null) {
                // The whole screen and the panel's first items without scrolling, beside it.
                assert.equal(view.scale, scale, `${size}: the screen's scale`);
                assert.ok(inView(view.screen, view), `${size}: the screen is not all in view`);
                view.firstItems.forEach((item, i) => assert.ok(inView(item, view), `${size}: the panel's item ${i} is not in view`));
                assert.ok(view.panel.left >= view.screen.right, `${size}: the panel is not beside the screen`);
                assert.equal(view.keyboardNeeded, false);
            } else {
                // A phone: the screen scaled down to the width, the panel under it, and a word
                // that a keyboard is needed.
                assert.ok(view.scale < 1 && view.screen.left >= 0 && view.screen.right <= view.width, size);
                assert.ok(view.screen.width >= view.width - 40, `${size}: the screen does not take the width`);
                assert.ok(view.panel.top >= view.screen.bottom, `${size}: the panel is not under the screen`);
                assert.equal(view.keyboardNeeded, true);
            }
        }
        await page.setViewportSize({ width: 1366, height: 768 });
    });

    await t.test("axe-core finds no serious or critical problem, in the light scheme or the dark", async () => {
        await page.addScriptTag({ path: AxeScript });
        for (const colorScheme of ["light", "dark"]) {
            await page.emulateMedia({ colorScheme });
            const violations = await page.evaluate(async () =>
                (await axe.run(document, { resultTypes: ["violations"] })).violations
                    .filter((v) => v.impact === "serious" || v.impact === "critical")
                    .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`));
            assert.deepEqual(violations, [], `${colorScheme}`);
        }
        await page.emulateMedia({ colorScheme: "light" });
    });
    assert.deepEqual(page.problems, []);
    await page.close();
});
