// Measures roster's HTML pages, and a web server's directory index of as many files, in headless
// Chromium driven over the DevTools protocol (puppeteer-core), and with Lighthouse. Called by
// scripts/bench-pages, which installs the packages, starts the web servers and gives the URLs.
//
//   node measure.mjs make-index PAGE.html DIR
//       makes DIR hold one empty file for each row of PAGE.html (the file name of the row's first
//       cell, made safe for the file system and unique); prints the count.
//   node measure.mjs prototype VARIANT IN.html OUT.html
//       writes a copy of IN.html with other markup and style (VARIANT: see Prototypes below).
//   node measure.mjs run --chromium PATH --targets TARGETS.json [--runs N] [--lighthouse-runs N]
//                        [--json FILE] [--lighthouse-reports DIR]
//       measures every target ({label, url, kind: "page" | "entry" | "index", index, lighthouse})
//       and prints the tables; --lighthouse-reports writes each Lighthouse report (JSON) in DIR.
//
// Each exits non-zero with one line on stderr when it cannot do its work.
//
// What "laid out" is: the time from the start of the navigation (performance.now()'s origin) to
// the end of the first frame drawn after the load event, read inside the page: a script that the
// driver adds before the page's own runs on the load event, forces a layout (reads
// document.documentElement.offsetHeight), asks for an animation frame, and in that callback posts
// a message to itself; the time is read when the message arrives, that is after the frame's style,
// layout and paint. The load event alone is not enough: content-visibility:auto decides what is
// near the window only in the frame's rendering step and lays that out then, and the forced
// layout alone leaves out style and layout work that only a frame does. The CDP Performance
// metrics (LayoutDuration and the like) add up work but give no point in time, so they are shown
// beside it only as the time spent laying out. The same "after the next frame" reading (an
// animation frame, then a message) times a filter keystroke: from the moment the key's input event
// reaches the page (a capturing listener on window, before the page's own handler) to after the
// next frame.

import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

function fail(message) {
  process.stderr.write(`bench-pages: ${message}\n`);
  process.exit(1);
}

// The packages come from the directory given by ROSTER_BENCH_NODE (npm ci's node_modules there).
async function loadPackages() {
  const dir = process.env.ROSTER_BENCH_NODE;
  if (!dir) fail("ROSTER_BENCH_NODE is not set (the directory where npm ci installed the packages)");
  const require = createRequire(path.join(path.resolve(dir), "package.json"));
  let puppeteer;
  let lighthouse;
  try {
    puppeteer = (await import(pathToFileURL(require.resolve("puppeteer-core")).href)).default;
    lighthouse = (await import(pathToFileURL(require.resolve("lighthouse")).href)).default;
  } catch (error) {
    fail(`cannot load puppeteer-core and lighthouse from ${dir} (run npm ci there): ${error.message.split("\n")[0]}`);
  }
  return { puppeteer, lighthouse };
}

function decodeEntities(text) {
  return text.replace(/&(amp|lt|gt|quot|#39|#x27|apos);/g, (_, name) =>
    ({ amp: "&", lt: "<", gt: ">", quot: '"', "#39": "'", "#x27": "'", apos: "'" })[name],
  );
}

// The file names of a page's rows, in the order of the page.
function rowNames(html) {
  const names = [];
  // A row's first cell: a header cell of the row (the pages now) or a plain cell (older pages).
  const row = /<tr(?: id="[^"]*")?><t[dh](?: scope="row")?>([^<]*)/g;
  let match;
  while ((match = row.exec(html)) !== null) names.push(decodeEntities(match[1]).trim());
  return names;
}

function makeIndex(page, dir) {
  const names = rowNames(fs.readFileSync(page, "utf8"));
  fs.mkdirSync(dir, { recursive: true });
  const seen = new Map();
  for (const name of names) {
    // No slash, no control character, no empty name, not "." or "..", then unique.
    let safe = name.replace(/[\/\x00-\x1f\x7f]/g, "_");
    if (safe === "" || safe === "." || safe === "..") safe = `_${safe}`;
    const count = (seen.get(safe) ?? 0) + 1;
    seen.set(safe, count);
    if (count > 1) safe = `${safe}~${count}`;
    fs.writeFileSync(path.join(dir, safe), "");
  }
  console.log(names.length);
}

// Prototypes: the page's areas cut into blocks of BLOCK rows, each block laid out only near the
// window, with fixed column widths so that a block's columns line up with the others' without
// laying all of them out.
//   none     the page without content-visibility (what it costs to lay out everything)
//   fixed    no content-visibility, one table per area as now, table-layout fixed with a <colgroup>
//   tables   each block its own <table> (with the header row) in a <div class="block">
//            {content-visibility:auto; contain-intrinsic-size:auto (rows x row height)}, table-layout
//            fixed with a <colgroup>
//   tbodies  one table per area, one <tbody> per block, the table and its parts display:block and
//            grid rows (content-visibility does not apply to table-internal boxes, so the table
//            stops being a CSS table), role attributes kept by the elements
const Block = 200;
// A guess at a block's height at the desktop width, which the browser replaces by the real height
// once it has shown the block: 0.3rem of padding above and below, 1.45rem a line (a <br> in a
// description starts another).
const blockHeight = (rows, extra) =>
  `${(rows.reduce((sum, row) => sum + 0.65 + 1.45 * (1 + (row.match(/<br>/g) ?? []).length), 0) + extra).toFixed(1)}rem`;
const Columns =
  "<colgroup><col style=\"width:9rem\"><col style=\"width:6rem\"><col style=\"width:7rem\">" +
  "<col style=\"width:4rem\"><col style=\"width:6rem\"><col><col style=\"width:10rem\"></colgroup>";

// Copies that leave markup out, to tell what parsing each part of a row costs (the load of a long
// page is mostly Chromium's HTML parser, the phone's 4 times slower CPU most of all):
//   plain     rows without their <time> elements and without the size cells' titles
//   nolinks   rows whose file names are not links to the rows themselves (the ids kept)
//   bare      plain and nolinks
//   unlinked  bare, and rows without their ids
//   floor     the page as it is, with <main> not shown and without the filter's script: parsing the
//             document and little else
function leanPrototype(variant, html) {
  const plain = (text) => text.replace(/<time>([^<]*)<\/time>/g, "$1").replace(/<td title="[^"]*">/g, "<td>");
  const nolinks = (text) => text.replace(/<th scope="row"><a href="#[^"]*">([^<]*)<\/a>/g, '<th scope="row">$1');
  if (variant === "plain") return plain(html);
  if (variant === "nolinks") return nolinks(html);
  if (variant === "bare") return nolinks(plain(html));
  if (variant === "unlinked") return nolinks(plain(html)).replace(/<tr id="[^"]*">/g, "<tr>");
  const script = /<script>\n[\s\S]*?<\/script>\n/;
  const bodyAt = html.indexOf("<body>");
  const filterAt = html.slice(bodyAt).search(script);
  if (bodyAt < 0 || filterAt < 0) fail("the page has no filter script after <body> to leave out");
  const withoutScript = html.slice(0, bodyAt) + html.slice(bodyAt).replace(script, "");
  return withoutScript.replace("</style>", "main{display:none}\n</style>");
}

function prototype(variant, input, output) {
  let html = fs.readFileSync(input, "utf8");
  if (["plain", "nolinks", "bare", "unlinked", "floor"].includes(variant)) {
    fs.writeFileSync(output, leanPrototype(variant, html));
    return;
  }
  const sectionRule = "section{content-visibility:auto;contain-intrinsic-size:auto 40rem}";
  if (!html.includes(sectionRule)) fail(`${input} has no "${sectionRule}" to replace`);
  if (variant === "none") {
    html = html.replace(sectionRule, "");
  } else if (variant === "fixed") {
    html = html.replace(sectionRule, "@media (min-width:50.01rem){table{table-layout:fixed}}");
    html = html.replace(/<table>\n<thead>/g, `<table>${Columns}\n<thead>`);
  } else if (variant === "tables" || variant === "tbodies") {
    const blocks = (rows) => {
      const out = [];
      for (let i = 0; i < rows.length; i += Block) out.push(rows.slice(i, i + Block));
      return out;
    };
    const table = /<table>\n(<thead>.*?<\/thead>)\n<tbody>\n([\s\S]*?)<\/tbody>\n<\/table>/g;
    if (variant === "tables") {
      html = html.replace(
        sectionRule,
        ".block{content-visibility:auto}\n" +
          "@media (min-width:50.01rem){.block table{table-layout:fixed}}\n" +
          "@media print{.block{content-visibility:visible}}",
      );
      html = html.replace(table, (_, head, body) => {
        const rows = body.split("\n").filter((line) => line.startsWith("<tr>"));
        return blocks(rows)
          .map(
            (chunk) =>
              `<div class="block" style="contain-intrinsic-size:auto ${blockHeight(chunk, 2.1)}">` +
              `<table>${Columns}\n${head}\n<tbody>\n${chunk.join("\n")}\n</tbody>\n</table></div>`,
          )
          .join("\n");
      });
    } else {
      const grid = "9rem 6rem 7rem 4rem 6rem minmax(0,1fr) 10rem";
      html = html.replace(
        sectionRule,
        `@media (min-width:50.01rem){table,thead,tbody{display:block}tr{display:grid;grid-template-columns:${grid}}}\n` +
          "tbody{content-visibility:auto}\n@media print{tbody{content-visibility:visible}}",
      );
      html = html.replace(table, (_, head, body) => {
        const rows = body.split("\n").filter((line) => line.startsWith("<tr>"));
        const tbodies = blocks(rows).map(
          (chunk) =>
            `<tbody style="contain-intrinsic-size:auto ${blockHeight(chunk, 0)}">\n${chunk.join("\n")}\n</tbody>`,
        );
        return `<table role="table">\n${head}\n${tbodies.join("\n")}\n</table>`;
      });
    }
  } else {
    fail(`no such prototype: ${variant} (none, fixed, tables, tbodies, plain, nolinks, bare, unlinked, floor)`);
  }
  fs.writeFileSync(output, html);
}

function median(values) {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const Profiles = [
  { name: "desktop 1280x900", viewport: { width: 1280, height: 900, deviceScaleFactor: 1 }, cpu: 1 },
  {
    name: "phone 390x844, CPU/4",
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    cpu: 4,
  },
];

// Added before the page's own scripts: the "laid out" clock and the keystroke clock.
const Probe = `(() => {
  const afterNextFrame = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  window.__bench = { afterNextFrame, keys: [] };
  window.__bench.laidOut = new Promise((resolve) => addEventListener("load", () => {
    const loaded = performance.now();
    void document.documentElement.offsetHeight;
    const forced = performance.now();
    afterNextFrame().then((frame) => resolve({ loaded, forced, frame }));
  }));
  addEventListener("input", (event) => {
    const start = performance.now();
    const entry = { start, frame: NaN };
    window.__bench.keys.push(entry);
    afterNextFrame().then((frame) => { entry.frame = frame; });
  }, true);
})();`;

function searchBox() {
  return document.querySelector("input[type=search]") || document.querySelector("#filter");
}

async function layoutMetrics(cdp) {
  const { metrics } = await cdp.send("Performance.getMetrics");
  const value = (name) => metrics.find((m) => m.name === name)?.value ?? NaN;
  return { layout: value("LayoutDuration") * 1000, style: value("RecalcStyleDuration") * 1000 };
}

// Counts headings, tables and rows in the DOM and in the accessibility tree, before any scrolling.
async function axCoverage(page, cdp) {
  const dom = await page.evaluate(() => ({
    headings: document.querySelectorAll("h1,h2,h3,h4,h5,h6,[role=heading]").length,
    tables: document.querySelectorAll("table,[role=table],[role=grid]").length,
    rows: document.querySelectorAll("tr,[role=row]").length,
  }));
  // Accessibility.queryAXTree by role, not getFullAXTree: the full tree of a page whose rows are
  // all laid out is a reply of hundreds of megabytes that takes minutes.
  const { root } = await cdp.send("DOM.getDocument", { depth: 0 });
  const count = async (roles) => {
    let total = 0;
    for (const role of roles) {
      const { nodes } = await cdp.send("Accessibility.queryAXTree", { backendNodeId: root.backendNodeId, role });
      total += nodes.filter((n) => !n.ignored).length;
    }
    return total;
  };
  return {
    dom,
    ax: {
      headings: await count(["heading"]),
      tables: await count(["table", "grid", "treegrid"]),
      rows: await count(["row"]),
    },
  };
}

// One load of a target in a fresh browser context: the laid-out time, then (for a page with a
// search box) the filter keystrokes, then, when asked, the accessibility tree's coverage.
async function measureOnce(browser, target, profile, withAx) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport(profile.viewport);
    const cdp = await page.createCDPSession();
    await cdp.send("Performance.enable");
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: profile.cpu });
    await page.evaluateOnNewDocument(Probe);
    await page.goto(target.url, { waitUntil: "load", timeout: 600000 });
    const laid = await page.evaluate(() => window.__bench.laidOut);
    const metrics = await layoutMetrics(cdp);
    const result = { ...laid, ...metrics, keys: null, ax: null };
    const hasBox = await page.evaluate(() => {
      const box = document.querySelector("input[type=search]") || document.querySelector("#filter");
      return box !== null;
    });
    if (hasBox) {
      // A selective string: the middle row's file name, cut to six characters.
      const selective = await page.evaluate(() => {
        const rows = document.querySelectorAll("tbody tr");
        const cell = rows[Math.floor(rows.length / 2)]?.querySelector("th, td");
        return (cell?.textContent ?? "zz").trim().toLowerCase().slice(0, 6);
      });
      const box = await page.evaluateHandle(searchBox);
      await box.focus();
      const timeKey = async (action) => {
        const before = await page.evaluate(() => window.__bench.keys.length);
        await action();
        return page.waitForFunction(
          (index) => {
            const entry = window.__bench.keys[index];
            return entry && Number.isFinite(entry.frame) ? entry.frame - entry.start : false;
          },
          { timeout: 600000, polling: "raf" },
          before,
        ).then((handle) => handle.jsonValue());
      };
      const clear = () =>
        page.evaluate(() => {
          const field = document.querySelector("input[type=search]") || document.querySelector("#filter");
          field.value = "";
          field.dispatchEvent(new Event("input", { bubbles: true }));
        });
      const keys = {};
      keys.a = await timeKey(() => page.keyboard.type("a"));
      keys.clearA = await timeKey(clear);
      const each = [];
      for (const character of selective) each.push(await timeKey(() => page.keyboard.type(character)));
      keys.selective = each[each.length - 1];
      keys.selectiveWorst = Math.max(...each);
      keys.selectiveText = selective;
      // Read from the markup, not the layout, so that counting forces no block to be laid out: the
      // matches shown (the rows of the filter's results panel, where the page has one) apart from
      // the rows of the areas' tables that are not hidden.
      Object.assign(keys, await page.evaluate(() => {
        const shown = [...document.querySelectorAll("tbody tr")].filter((row) => row.closest("[hidden]") === null);
        const inPanel = (row) => row.closest(".results, #filter-results") !== null;
        return { shown: shown.filter(inPanel).length, tableRows: shown.filter((row) => !inPanel(row)).length };
      }));
      keys.clear = await timeKey(clear);
      result.keys = keys;
    }
    if (withAx) {
      // A fresh load for the tree, so that nothing the keystrokes did is in it.
      await page.goto(target.url, { waitUntil: "load", timeout: 600000 });
      await page.evaluate(() => window.__bench.laidOut);
      result.ax = await axCoverage(page, cdp);
    }
    return result;
  } finally {
    await context.close();
  }
}

// The accessibility score as Lighthouse weighs it, from axe-core (Lighthouse's own copy) run in a
// fresh page without a time limit: each weighted audit passes when axe finds no violation of its
// rule and counts only where the rule applies.
async function axeScore(target, refs) {
  const page = await axeBrowser.newPage();
  try {
    await page.setViewport({ width: 412, height: 823, deviceScaleFactor: 1.75, isMobile: true, hasTouch: true });
    await page.goto(target.url, { waitUntil: "load", timeout: 600000 });
    await page.addScriptTag({ path: axePath });
    const ids = refs.filter((r) => r.weight > 0).map((r) => r.id);
    let timer;
    const limit = new Promise((resolve) => {
      timer = setTimeout(() => resolve(null), AxeLimit * 1000);
    });
    const outcome = await Promise.race([limit, page.evaluate(async (rules) => {
      const known = new Set(window.axe.getRules().map((r) => r.ruleId));
      const result = await window.axe.run(document, {
        runOnly: { type: "rule", values: rules.filter((id) => known.has(id)) },
        resultTypes: ["violations"],
      });
      return {
        violations: result.violations.map((v) => v.id),
        inapplicable: result.inapplicable.map((v) => v.id),
        known: rules.filter((id) => known.has(id)),
      };
    }, ids)]);
    clearTimeout(timer);
    if (outcome === null) {
      axeFailures = [`axe-core did not finish in ${AxeLimit} s`];
      return NaN;
    }
    axeFailures = outcome.violations;
    let total = 0;
    let passed = 0;
    for (const ref of refs) {
      if (!(ref.weight > 0) || !outcome.known.includes(ref.id) || outcome.inapplicable.includes(ref.id)) continue;
      total += ref.weight;
      if (!outcome.violations.includes(ref.id)) passed += ref.weight;
    }
    return total > 0 ? Math.round((passed / total) * 100) : NaN;
  } finally {
    await page.close();
  }
}
// Seconds that axe-core may take on one page (it can take many minutes on a long listing).
const AxeLimit = 180;
let axeBrowser = null;
let axePath = "";
let axeFailures = [];
const axeScores = new Map();

// Where each Lighthouse run's whole report is written (--lighthouse-reports), or "" for nowhere.
let reportDir = "";
let reportCount = 0;

async function lighthouseScores(browser, lighthouse, target) {
  const page = await browser.newPage();
  try {
    const result = await lighthouse(
      target.url,
      { output: "json", logLevel: "error", onlyCategories: ["performance", "accessibility"] },
      undefined,
      page,
    );
    const lhr = result.lhr;
    if (reportDir) {
      const name = `${target.label.replace(/[^A-Za-z0-9.-]+/g, "_")}-${++reportCount}.json`;
      fs.writeFileSync(path.join(reportDir, name), JSON.stringify(lhr));
    }
    const audit = (id) => lhr.audits[id]?.numericValue ?? NaN;
    const refs = lhr.categories.accessibility.auditRefs;
    let accessibility = (lhr.categories.accessibility.score ?? NaN) * 100;
    let note = "";
    const broken = refs.map((r) => lhr.audits[r.id]).find((a) => a?.scoreDisplayMode === "error");
    if (!Number.isFinite(accessibility) && broken) {
      // Lighthouse gives axe-core 30 s (a fixed protocol time-out) and a page too large for that
      // gets no score; axe-core then runs here without a time limit, and the score is Lighthouse's
      // weighted mean over the audits that apply.
      note = `Lighthouse: ${broken.errorMessage}; score from axe-core run directly`;
      if (!axeScores.has(target.url)) axeScores.set(target.url, await axeScore(target, refs));
      accessibility = axeScores.get(target.url);
    }
    return {
      performance: (lhr.categories.performance.score ?? NaN) * 100,
      accessibility,
      note,
      fcp: audit("first-contentful-paint"),
      lcp: audit("largest-contentful-paint"),
      tbt: audit("total-blocking-time"),
      si: audit("speed-index"),
      cls: audit("cumulative-layout-shift"),
      bytes: audit("total-byte-weight"),
      domSize: audit("dom-size"),
      // The performance audits that cost the score: each weighted metric below a full score.
      costs: lhr.categories.performance.auditRefs
        .filter((r) => r.weight > 0 && (lhr.audits[r.id]?.score ?? 1) < 1)
        .map((r) => `${r.id} ${lhr.audits[r.id].displayValue ?? ""} (${Math.round(lhr.audits[r.id].score * 100)})`),
      blocking: (lhr.audits["render-blocking-resources"]?.details?.items ?? []).map((item) => item.url),
      failed: note
        ? axeFailures
        : Object.values(lhr.audits)
            .filter((a) => a.score === 0 && refs.some((r) => r.id === a.id))
            .map((a) => a.id),
    };
  } finally {
    await page.close();
  }
}

function parseOptions(args) {
  const options = { runs: 5, lighthouseRuns: 3, chromium: "", targets: "", json: "", reports: "" };
  for (let i = 0; i < args.length; i++) {
    const value = () => {
      if (i + 1 >= args.length) fail(`${args[i]} needs a value`);
      return args[++i];
    };
    switch (args[i]) {
      case "--runs": options.runs = Number(value()); break;
      case "--lighthouse-runs": options.lighthouseRuns = Number(value()); break;
      case "--chromium": options.chromium = value(); break;
      case "--targets": options.targets = value(); break;
      case "--json": options.json = value(); break;
      case "--lighthouse-reports": options.reports = value(); break;
      default: fail(`unknown option ${args[i]}`);
    }
  }
  if (!options.chromium) fail("--chromium PATH is needed");
  if (!options.targets) fail("--targets FILE is needed");
  if (!(options.runs >= 1)) fail("--runs needs a count of at least 1");
  if (!(options.lighthouseRuns >= 0)) fail("--lighthouse-runs needs a count");
  return options;
}

const ms = (v) => (Number.isFinite(v) ? v.toFixed(1) : "-");
const pad = (text, width) => String(text).padEnd(width);
const padLeft = (text, width) => String(text).padStart(width);

async function run(args) {
  const options = parseOptions(args);
  const targets = JSON.parse(fs.readFileSync(options.targets, "utf8"));
  const { puppeteer, lighthouse } = await loadPackages();
  if (options.reports) {
    fs.mkdirSync(options.reports, { recursive: true });
    reportDir = options.reports;
  }
  if (!fs.existsSync(options.chromium)) fail(`no Chromium at ${options.chromium}`);
  const launchArgs = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--hide-scrollbars", "--font-render-hinting=none"];
  if (process.getuid && process.getuid() === 0) launchArgs.push("--no-sandbox");
  let browser;
  try {
    browser = await puppeteer.launch({ executablePath: options.chromium, headless: true, args: launchArgs,
      protocolTimeout: 900000 });
  } catch (error) {
    fail(`cannot start Chromium (${options.chromium}): ${error.message.split("\n")[0]}`);
  }
  // A second browser with the accessibility tree kept live, as a screen reader keeps it, for the
  // filter keys alone: there every change to the rows is also a change to the tree.
  let axBrowser;
  try {
    axBrowser = await puppeteer.launch({ executablePath: options.chromium, headless: true,
      args: [...launchArgs, "--force-renderer-accessibility"], protocolTimeout: 900000 });
  } catch (error) {
    await browser.close();
    fail(`cannot start Chromium with --force-renderer-accessibility: ${error.message.split("\n")[0]}`);
  }
  axeBrowser = browser;
  axePath = createRequire(path.join(path.resolve(process.env.ROSTER_BENCH_NODE), "package.json")).resolve("axe-core/axe.min.js");
  const results = [];
  try {
    const version = await browser.version();
    console.log(`${version}; medians of ${options.runs} loads each (fresh browser context per load)`);
    for (const target of targets) {
      for (const profile of Profiles) {
        const runs = [];
        for (let i = 0; i < options.runs; i++) {
          runs.push(await measureOnce(browser, target, profile, i === 0 && profile === Profiles[0]));
        }
        const keyMedian = (name) => (runs[0].keys ? median(runs.map((r) => r.keys[name])) : NaN);
        results.push({
          label: target.label, kind: target.kind, profile: profile.name,
          laidOut: median(runs.map((r) => r.frame)), loaded: median(runs.map((r) => r.loaded)),
          layout: median(runs.map((r) => r.layout)), style: median(runs.map((r) => r.style)),
          keyA: keyMedian("a"), clearA: keyMedian("clearA"), selective: keyMedian("selective"),
          selectiveWorst: keyMedian("selectiveWorst"), clear: keyMedian("clear"),
          selectiveText: runs[0].keys?.selectiveText, shown: runs[0].keys?.shown,
          tableRows: runs[0].keys?.tableRows, ax: runs[0].ax, raw: runs,
        });
        const last = results[results.length - 1];
        process.stderr.write(`  measured ${target.label} (${profile.name}): laid out ${ms(last.laidOut)} ms` +
          (!Number.isFinite(last.keyA) ? "" :
            `, keys a ${ms(last.keyA)} clear ${ms(last.clearA)} selective ${ms(last.selective)} (worst ${ms(last.selectiveWorst)}) clear ${ms(last.clear)}`) +
          (last.ax ? `, AX headings ${last.ax.ax.headings}/${last.ax.dom.headings} tables ${last.ax.ax.tables}/${last.ax.dom.tables} rows ${last.ax.ax.rows}/${last.ax.dom.rows}` : "") + "\n");
        if (options.json) fs.writeFileSync(options.json, JSON.stringify(results, null, 2));
      }
      for (const profile of target.kind === "page" ? Profiles : []) {
        const runs = [];
        for (let i = 0; i < options.runs; i++) runs.push(await measureOnce(axBrowser, target, profile, false));
        if (!runs[0].keys) continue;
        const keyMedian = (name) => median(runs.map((r) => r.keys[name]));
        results.push({
          label: target.label, kind: "keys-ax", profile: profile.name,
          keyA: keyMedian("a"), clearA: keyMedian("clearA"), selective: keyMedian("selective"),
          selectiveWorst: keyMedian("selectiveWorst"), clear: keyMedian("clear"),
          selectiveText: runs[0].keys.selectiveText, shown: runs[0].keys.shown,
          tableRows: runs[0].keys.tableRows, raw: runs,
        });
        const last = results[results.length - 1];
        process.stderr.write(`  measured ${target.label} (${profile.name}, accessibility on): keys a ${ms(last.keyA)}` +
          ` clear ${ms(last.clearA)} selective ${ms(last.selective)} (worst ${ms(last.selectiveWorst)}) clear ${ms(last.clear)}\n`);
        if (options.json) fs.writeFileSync(options.json, JSON.stringify(results, null, 2));
      }
      if (options.lighthouseRuns > 0 && target.lighthouse) {
        const scores = [];
        for (let i = 0; i < options.lighthouseRuns; i++) scores.push(await lighthouseScores(browser, lighthouse, target));
        const m = (name) => median(scores.map((s) => s[name]));
        results.push({ label: target.label, lighthouse: { performance: m("performance"),
          accessibility: m("accessibility"), fcp: m("fcp"), lcp: m("lcp"), tbt: m("tbt"), si: m("si"),
          cls: m("cls"), bytes: m("bytes"), domSize: m("domSize"), costs: scores.map((s) => s.costs),
          blocking: scores[0].blocking, failed: scores[0].failed, note: scores.find((s) => s.note)?.note ?? "", runs: scores.length } });
        const lh = results[results.length - 1].lighthouse;
        process.stderr.write(`  Lighthouse ${target.label}: performance ${lh.performance} accessibility ${lh.accessibility} ${lh.note}\n`);
      }
    }
  } finally {
    await axBrowser.close();
    await browser.close();
  }
  if (options.json) fs.writeFileSync(options.json, JSON.stringify(results, null, 2));
  printTables(results, targets);
}

function printTables(results, targets) {
  const loads = results.filter((r) => r.profile && r.kind !== "keys-ax");
  const width = Math.max(...targets.map((t) => t.label.length), 6) + 2;
  console.log("\n1, 2. laid out: ms from the start of the navigation to the end of the first frame after load");
  console.log(`${pad("page", width)}${pad("profile", 22)}${padLeft("load", 9)}${padLeft("laid out", 10)}${padLeft("layout", 9)}${padLeft("style", 9)}  vs index`);
  for (const r of loads) {
    const index = loads.find((i) => i.kind === "index" && i.profile === r.profile && i.label === targets.find((t) => t.label === r.label)?.index);
    const ratio = index ? `${(r.laidOut / index.laidOut).toFixed(2)} of ${index.label} (target <= 0.5: ${r.laidOut <= index.laidOut / 2 ? "met" : "MISSED"})` : "";
    console.log(`${pad(r.label, width)}${pad(r.profile, 22)}${padLeft(ms(r.loaded), 9)}${padLeft(ms(r.laidOut), 10)}${padLeft(ms(r.layout), 9)}${padLeft(ms(r.style), 9)}  ${ratio}`);
  }
  const keyTable = (keyed, title) => {
    if (!keyed.length) return;
    console.log(title);
    console.log(`${pad("page", width)}${pad("profile", 22)}${padLeft('"a"', 9)}${padLeft("clear", 9)}${padLeft("selective", 11)}${padLeft("(worst)", 9)}${padLeft("clear", 9)}  verdict`);
    for (const r of keyed) {
      const worst = Math.max(r.keyA, r.clearA, r.selectiveWorst, r.clear);
      const target = r.profile.startsWith("phone") ? 300 : 200;
      console.log(`${pad(r.label, width)}${pad(r.profile, 22)}${padLeft(ms(r.keyA), 9)}${padLeft(ms(r.clearA), 9)}${padLeft(ms(r.selective), 11)}${padLeft(ms(r.selectiveWorst), 9)}${padLeft(ms(r.clear), 9)}  ${worst <= target ? "met" : "MISSED"} ("${r.selectiveText}": ${r.shown} matches shown, ${r.tableRows} table rows shown)`);
    }
  };
  keyTable(loads.filter((r) => Number.isFinite(r.keyA)),
    "\n3. filter keys: ms from the input event to the end of the next frame (target: each <= 200 desktop, 300 phone)");
  keyTable(results.filter((r) => r.kind === "keys-ax"),
    "\n3a. the same with the accessibility tree live (--force-renderer-accessibility)");
  const lh = results.filter((r) => r.lighthouse);
  if (lh.length) {
    console.log("\n4. Lighthouse (mobile, simulated throttling), medians");
    console.log(`${pad("page", width)}${padLeft("perf", 6)}${padLeft("a11y", 6)}${padLeft("FCP ms", 9)}${padLeft("LCP ms", 9)}${padLeft("TBT ms", 9)}${padLeft("SI ms", 9)}${padLeft("CLS", 7)}${padLeft("KiB", 8)}${padLeft("DOM", 8)}  failed a11y audits`);
    for (const r of lh) {
      const s = r.lighthouse;
      console.log(`${pad(r.label, width)}${padLeft(s.performance.toFixed(0), 6)}${padLeft(s.accessibility.toFixed(0), 6)}${padLeft(s.fcp.toFixed(0), 9)}${padLeft(s.lcp.toFixed(0), 9)}${padLeft(s.tbt.toFixed(0), 9)}${padLeft(s.si.toFixed(0), 9)}${padLeft(s.cls.toFixed(3), 7)}${padLeft((s.bytes / 1024).toFixed(0), 8)}${padLeft(s.domSize.toFixed(0), 8)}  ${s.failed.join(", ") || "none"}`);
      if (s.note) console.log(`${pad("", width)}  (${s.note})`);
      // The first run's metrics below a full score, and what blocked the first paint.
      if (s.costs[0]?.length) console.log(`${pad("", width)}  costs: ${s.costs[0].join("; ")}`);
      if (s.blocking.length) console.log(`${pad("", width)}  render-blocking: ${s.blocking.join(" ")}`);
    }
  }
  const ax = loads.filter((r) => r.ax);
  if (ax.length) {
    console.log("\n5. accessibility tree before scrolling (desktop): in the tree / in the DOM");
    console.log(`${pad("page", width)}${padLeft("headings", 12)}${padLeft("tables", 12)}${padLeft("rows", 16)}`);
    for (const r of ax) {
      const pair = (name) => `${r.ax.ax[name]}/${r.ax.dom[name]}`;
      console.log(`${pad(r.label, width)}${padLeft(pair("headings"), 12)}${padLeft(pair("tables"), 12)}${padLeft(pair("rows"), 16)}`);
    }
  }
}

const [command, ...rest] = process.argv.slice(2);
try {
  if (command === "make-index" && rest.length === 2) makeIndex(rest[0], rest[1]);
  else if (command === "prototype" && rest.length === 3) prototype(rest[0], rest[1], rest[2]);
  else if (command === "run") await run(rest);
  else fail("usage: measure.mjs make-index PAGE DIR | prototype VARIANT IN OUT | run --chromium PATH --targets FILE [--runs N] [--lighthouse-runs N] [--json FILE] [--lighthouse-reports DIR]");
} catch (error) {
  fail(error.stack || String(error));
}
