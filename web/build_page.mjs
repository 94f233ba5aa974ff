// Fills the page from the README at build time, so that the two never differ:
// `node web/build_page.mjs SOURCE_DIR PAGE_DIR` writes PAGE_DIR/index.html, web/index.html
// with the sample data files and their descriptions from the README's "Sample data files"
// table, and PAGE_DIR/help.html, the README itself as the page's help (with the pictures it
// shows, into PAGE_DIR/docs/). The README is rendered by Debian's marked (node-marked).

import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";

const [source, out] = process.argv.slice(2);
if (!source || !out) {
    console.error("usage: node build_page.mjs SOURCE_DIR PAGE_DIR");
    process.exit(2);
}
const { marked } = createRequire(import.meta.url)("/usr/share/nodejs/marked");

const readme = readFileSync(join(source, "README.md"), "utf8");

function escapeHtml(text) {
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
        .replace(/"/g, "&quot;");
}

// A cell of a README table as HTML: `code` as <code>, everything else as text.
function cellHtml(cell) {
    return escapeHtml(cell).replace(/`([^`]+)`/g, "<code>$1</code>");
}

// The rows of the table of the README's section `heading`: [first cell, second cell].
function tableRows(heading) {
    const start = readme.indexOf("\n## " + heading + "\n");
    if (start < 0) throw new Error(`README.md has no section "${heading}"`);
    const end = readme.indexOf("\n## ", start + 1);
    const rows = [];
    for (const line of readme.slice(start, end < 0 ? undefined : end).split("\n")) {
        const match = line.match(/^\| `([^`|]+)` \| (.+) \|$/);
        if (match) rows.push([match[1], match[2]]);
    }
    if (rows.length === 0) throw new Error(`the section "${heading}" of README.md has no table`);
    return rows;
}

const samples = tableRows("Sample data files").map(([name, what]) =>
    `<li data-file="${escapeHtml(name)}"><code class="name">${escapeHtml(name)}</code> ` +
    `<span class="what">${cellHtml(what)}</span></li>`).join("\n");
const page = readFileSync(join(source, "web", "index.html"), "utf8");
if (!page.includes("<!-- sample files -->")) throw new Error("web/index.html has no place for the sample files");
mkdirSync(out, { recursive: true });
writeFileSync(join(out, "index.html"), page.replace("<!-- sample files -->", samples));

// The help: the README, with the pictures it shows beside it.
const help = marked.parse(readme, { headerIds: true, mangle: false });
for (const [, picture] of help.matchAll(/<img [^>]*src="(docs\/[^"]+)"/g)) {
    const from = join(source, picture);
    if (!existsSync(from)) continue;
    mkdirSync(join(out, dirname(picture)), { recursive: true });
    copyFileSync(from, join(out, picture));
}
writeFileSync(join(out, "help.html"), `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light dark">
<title>KORVELAN: help</title>
<link rel="stylesheet" href="page.css">
<link rel="icon" href="data:,">
</head>
<body class="help">
<header id="top">
<h1>KORVELAN</h1>
<p id="tagline">Help: the README of the program</p>
<a href="index.html">Back to the program</a>
</header>
<main>
${help}
</main>
</body>
</html>
`);
