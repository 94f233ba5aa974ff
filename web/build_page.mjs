// Fills the page from the documentation at build time, so that the two never differ:
// `node web/build_page.mjs SOURCE_DIR PAGE_DIR` writes PAGE_DIR/index.html, web/index.html
// with the sample data files and their descriptions from the manual's "Sample data files"
// table, and PAGE_DIR/help.html, the page's help: the README (what the program is, a tour)
// and then the manual, with the pictures they show copied into PAGE_DIR/docs/. A link from
// one of the two to the other becomes a link within the help; a link to a file the page
// does not carry (the development guide, the Code map) keeps its text only, so the help has
// no dead link. The documents are rendered by Debian's marked (node-marked).

import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, posix } from "node:path";

const [source, out] = process.argv.slice(2);
if (!source || !out) {
    console.error("usage: node build_page.mjs SOURCE_DIR PAGE_DIR");
    process.exit(2);
}
const { marked } = createRequire(import.meta.url)("/usr/share/nodejs/marked");

// The help's documents, in the order it shows them; the manual holds the sample table.
const HELP = ["README.md", "docs/manual.md"];
const MANUAL = "docs/manual.md";
const texts = new Map(HELP.map((name) => [name, readFileSync(join(source, name), "utf8")]));

function escapeHtml(text) {
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
        .replace(/"/g, "&quot;");
}

// A cell of a table of the manual as HTML: `code` as <code>, everything else as text.
function cellHtml(cell) {
    return escapeHtml(cell).replace(/`([^`]+)`/g, "<code>$1</code>");
}

// The rows of the table of the manual's section `heading`: [first cell, second cell].
function tableRows(heading) {
    const manual = texts.get(MANUAL);
    const start = manual.indexOf("\n## " + heading + "\n");
    if (start < 0) throw new Error(`${MANUAL} has no section "${heading}"`);
    const end = manual.indexOf("\n## ", start + 1);
    const rows = [];
    for (const line of manual.slice(start, end < 0 ? undefined : end).split("\n")) {
        const match = line.match(/^\| `([^`|]+)` \| (.+) \|$/);
        if (match) rows.push([match[1], match[2]]);
    }
    if (rows.length === 0) throw new Error(`the section "${heading}" of ${MANUAL} has no table`);
    return rows;
}

const samples = tableRows("Sample data files").map(([name, what]) =>
    `<li data-file="${escapeHtml(name)}"><code class="name">${escapeHtml(name)}</code> ` +
    `<span class="what">${cellHtml(what)}</span></li>`).join("\n");
const page = readFileSync(join(source, "web", "index.html"), "utf8");
if (!page.includes("<!-- sample files -->")) throw new Error("web/index.html has no place for the sample files");
mkdirSync(out, { recursive: true });
writeFileSync(join(out, "index.html"), page.replace("<!-- sample files -->", samples));

// The help: each document rendered, its links and pictures taken to where the page has them.
const SCHEME = /^[a-z][a-z0-9+.-]*:/i;
const rendered = HELP.map((name) => [name, marked.parse(texts.get(name), { headerIds: true, mangle: false })]);
// A document's own top, its first heading, for a link to the document as a whole.
const tops = new Map(rendered.map(([name, html]) => [name, html.match(/ id="([^"]+)"/)?.[1]]));

// Where `target`, written in the document `name`, leads within the source: "docs/manual.md".
function inSource(name, target) {
    const path = posix.normalize(posix.join(posix.dirname(name), target));
    if (path.startsWith("../")) throw new Error(`${name} links ${target}, outside the source`);
    return path;
}

function pageHtml(name, html) {
    return html
        .replace(/<a href="([^"]*)"([^>]*)>([\s\S]*?)<\/a>/g, (link, href, rest, text) => {
            if (href.startsWith("#") || SCHEME.test(href)) return link;
            const [path, fragment] = href.split("#");
            const target = inSource(name, path);
            if (!HELP.includes(target)) return text;
            return `<a href="#${fragment || tops.get(target)}"${rest}>${text}</a>`;
        })
        .replace(/(<img [^>]*src=")([^"]*)"/g, (image, start, src) => {
            if (SCHEME.test(src)) return image;
            const picture = inSource(name, src);
            const from = join(source, picture);
            if (!existsSync(from)) throw new Error(`${name} shows ${src}, which does not exist`);
            mkdirSync(join(out, dirname(picture)), { recursive: true });
            copyFileSync(from, join(out, picture));
            return `${start}${picture}"`;
        });
}
const help = rendered.map(([name, html]) => pageHtml(name, html)).join("\n");

// Only what Markdown makes, and the pictures: a text that starts a line with what reads as a
// tag (`<address>` at the start of a wrapped line) would otherwise open an element that
// runs on to the end of the help.
const MARKDOWN_ELEMENTS = new Set(["a", "blockquote", "br", "code", "del", "em", "h1", "h2", "h3",
    "h4", "h5", "h6", "hr", "img", "input", "li", "ol", "p", "pre", "strong", "table", "tbody",
    "td", "th", "thead", "tr", "ul"]);
for (const [, element] of help.matchAll(/<([a-zA-Z][a-zA-Z0-9-]*)/g)) {
    if (!MARKDOWN_ELEMENTS.has(element.toLowerCase())) {
        throw new Error(`the help holds an element <${element}> that Markdown does not make`);
    }
}

// Every link within the help, and the page's own links into it, lead to a place it has.
const ids = [...help.matchAll(/ id="([^"]+)"/g)].map((m) => m[1]);
const twice = ids.find((id, k) => ids.indexOf(id) !== k);
if (twice) throw new Error(`two headings of the help have the id "${twice}"`);
const wanted = [...help.matchAll(/ href="#([^"]+)"/g), ...page.matchAll(/ href="help\.html#([^"]+)"/g)];
for (const [, id] of wanted) {
    if (!ids.includes(id)) throw new Error(`a link leads to "#${id}", which the help does not have`);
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
<p id="tagline">Help: the README and the manual of the program</p>
<a href="index.html">Back to the program</a>
</header>
<main>
${help}
</main>
</body>
</html>
`);
