// Drives a headless Chromium (puppeteer-core) over one of roster's HTML pages for the browser
// tests (tests/browser_test.cpp), and prints what it finds as JSON on standard output; the tests
// hold the expectations. Run as: node page-driver.js MODE PAGE [ARGUMENT...]
//   tree PAGE            the headings and tables of the accessibility tree, unscrolled
//   filter PAGE STEP...  types each STEP into the filter box ("{Escape}" presses Escape, "{Choose}"
//                        clicks the first result's link) and gives, after each, the rows shown, the
//                        status, the index entries shown and the changes made in the areas' tables
//   filter-ax PAGE STEP...  the same with the accessibility tree kept live, as a screen reader has it
//   address PAGE TEXT    types TEXT, then gives the address and the rows shown after the typing, a
//                        reload, another page and the back button, and a fresh load of the address
//   widths PAGE WIDTH... at each window width, whether rows are grid rows or cards, the first
//                        row's description width in characters of its font, and the rows' estimated
//                        height against their real height
//   target PAGE ROW-ID   the page opened at the row's link: whether the row is marked, its top
//   print PAGE           the page's boxes on paper (print media, A4's 794 px), and the name, date
//                        and size cells with a word broken over two lines
//   axe PAGE SCHEME [TEXT]  axe-core's violations in the colour scheme (light or dark), after
//                        typing TEXT into the filter when given
//   shift PAGE           the layout shift of the load, the filter's arrival included
//   noscript PAGE        the page with scripts off: the rows shown and the filter's room
// Chromium is CHROMIUM's, or /usr/bin/chromium. A failure prints its message on standard error and
// exits with 1.
//
// What it prints is lines of text: a list one item a line; a record one field a line, the
// field's name, a space and its value (a list's items joined by "|"); a list of records blank
// line between records.
"use strict";
const path = require("path");
const fs = require("fs");
const puppeteer = require("puppeteer-core");

async function open(browser, file, options = {}) {
  const page = await browser.newPage();
  if (options.noScripts) await page.setJavaScriptEnabled(false);
  await page.setViewport({width: options.width || 1280, height: options.height || 900});
  if (options.scheme)
    await page.emulateMediaFeatures([{name: "prefers-color-scheme", value: options.scheme}]);
  if (options.media) await page.emulateMediaType(options.media);
  await page.goto("file://" + path.resolve(file), {waitUntil: "load"});
  // The first frame after the load, the filter in it.
  if (!options.noScripts)
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
  return page;
}

async function tree(browser, file) {
  const page = await open(browser, file);
  const cdp = await page.createCDPSession();
  const {nodes} = await cdp.send("Accessibility.getFullAXTree");
  const found = [];
  for (const node of nodes) {
    const role = node.role && node.role.value;
    if (node.ignored || (role !== "heading" && role !== "table")) continue;
    found.push(role + " " + (node.name ? node.name.value : ""));
  }
  const [pageHeight, windowHeight] =
      await page.evaluate(() => [document.documentElement.scrollHeight, innerHeight]);
  found.push("taller " + (pageHeight > windowHeight ? "yes" : "no"));
  return found;
}

// What a reader sees: the rows of the filter's panel while it is open, else the areas' rows; the
// count of the areas' rows shown either way, and the changes made in the areas' sections so far.
function seen() {
  const name = (row) => row.cells[0].firstChild.textContent.trimEnd();
  const tableRows = [...document.querySelectorAll("main tbody tr")].filter((row) => row.checkVisibility());
  const panel = document.querySelector("#find [role=region]");
  const open = panel !== null && panel.checkVisibility();
  const rows = open ? [...panel.querySelectorAll("tbody tr")].filter((row) => row.checkVisibility()).map(name)
      : tableRows.map(name);
  // The rows of the areas' tables that hold every word typed, each word in the area's name or in
  // one field of the row (a cell, or a line of the description), in the page's order.
  const words = (document.querySelector("search input[type=search]")?.value ?? "")
      .toLowerCase().split(/\s+/).filter((word) => word !== "");
  const expected = [];
  document.querySelectorAll("main section[id]").forEach((section) => {
    const area = section.querySelector("h2").textContent.toLowerCase();
    section.querySelectorAll("tbody tr").forEach((row) => {
      const fields = [];
      for (const cell of row.cells) {
        const text = [...cell.childNodes].map((n) => (n.nodeName === "BR" ? "\n" : n.textContent)).join("");
        fields.push(...text.toLowerCase().split("\n"));
      }
      if (words.every((word) => area.includes(word) || fields.some((field) => field.includes(word))))
        expected.push(row.cells[0].firstChild.textContent.trimEnd());
    });
  });
  const index = [];
  document.querySelectorAll(".areas li").forEach((item) => {
    if (item.checkVisibility()) index.push(item.textContent);
  });
  const status = document.querySelector("[role=status]");
  const box = document.querySelector("search input[type=search]");
  return {rows, expected, status: status ? status.textContent : "(none)", index,
          panel: open ? panel.getAttribute("aria-label") : "", "table-rows": tableRows.length,
          "area-changes": window.areaChanges ? window.areaChanges.length : 0,
          value: box ? box.value : "",
          focused: document.activeElement ? document.activeElement.id : "",
          target: document.querySelector(":target")?.id ?? ""};
}

async function typeInto(page, text) {
  const box = await page.$("search input[type=search]");
  if (!box) throw new Error("no search box in a <search> landmark");
  await box.focus();
  await box.evaluate((input) => input.select());
  await page.keyboard.press("Backspace");
  await page.keyboard.type(text);
  await nextFrame(page);
}

function nextFrame(page) {
  return page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
}

async function address(browser, file, text) {
  const page = await open(browser, file);
  const state = async (step) => {
    await nextFrame(page);
    const found = await page.evaluate(seen);
    return {step, search: await page.evaluate(() => location.search), value: found.value,
            rows: found.rows, status: found.status};
  };
  await typeInto(page, text);
  const results = [await state("typed")];
  const typedAddress = page.url();
  await page.reload({waitUntil: "load"});
  results.push(await state("reload"));
  await page.goto("file://" + path.resolve(path.dirname(file), "index.html"), {waitUntil: "load"});
  await page.goBack({waitUntil: "load"});
  results.push(await state("back"));
  const fresh = await open(browser, file);
  await fresh.goto(typedAddress, {waitUntil: "load"});
  await nextFrame(fresh);
  const found = await fresh.evaluate(seen);
  results.push({step: "link", search: await fresh.evaluate(() => location.search), value: found.value,
                rows: found.rows, status: found.status});
  return results;
}

async function widths(browser, file, sizes) {
  const page = await open(browser, file);
  const results = [];
  for (const width of sizes) {
    await page.setViewport({width: Number(width), height: 900});
    await nextFrame(page);
    results.push(await page.evaluate((width) => {
      const row = document.querySelector("main tbody tr");
      const cell = row.cells[5];
      const style = getComputedStyle(cell);
      const zero = document.createElement("span");
      zero.textContent = "0";
      cell.appendChild(zero);
      const character = zero.getBoundingClientRect().width;
      zero.remove();
      const inner = cell.getBoundingClientRect().width - parseFloat(style.paddingLeft) -
          parseFloat(style.paddingRight);
      // Every block laid out, for the rows' real height.
      const blocks = [...document.querySelectorAll("main tbody")];
      const estimate = parseFloat(getComputedStyle(blocks[0]).containIntrinsicBlockSize.replace(/^auto /, ""));
      const rowsInFirst = blocks[0].rows.length;
      blocks.forEach((b) => (b.style.contentVisibility = "visible"));
      const rows = [...document.querySelectorAll("main tbody tr")];
      const real = rows.reduce((sum, r) => sum + r.getBoundingClientRect().height, 0) / rows.length;
      blocks.forEach((b) => (b.style.contentVisibility = ""));
      return {width, layout: getComputedStyle(row).display === "grid" ? "grid" : "cards",
              characters: Math.floor(inner / character),
              "estimate-ratio": (estimate / rowsInFirst / real).toFixed(2)};
    }, width));
  }
  return results;
}

async function target(browser, file, id) {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 600});
  await page.goto("file://" + path.resolve(file) + "#" + id, {waitUntil: "load"});
  await nextFrame(page);
  await nextFrame(page);
  return page.evaluate((id) => {
    const row = document.getElementById(id);
    const other = row.nextElementSibling || row.previousElementSibling;
    const look = (r) => {
      const s = getComputedStyle(r);
      return s.outlineStyle + " " + s.outlineWidth + " " + s.backgroundColor;
    };
    const top = row.getBoundingClientRect().top;
    return {target: row.matches(":target") ? "yes" : "no", marked: look(row) !== look(other) ? "yes" : "no",
            scrolled: scrollY > 0 ? "yes" : "no", "clear-of-top": top >= 16 && top < innerHeight ? "yes" : "no"};
  }, id);
}

async function filter(browser, file, steps) {
  const page = await open(browser, file);
  const box = await page.$("search input[type=search]");
  if (!box) throw new Error("no search box in a <search> landmark");
  const label = await page.evaluate(() => {
    const input = document.querySelector("search input[type=search]");
    return input.labels.length ? input.labels[0].textContent : "";
  });
  // Every change made in the areas' sections from here on, their rows' attributes and styles too.
  await page.evaluate(() => {
    window.areaChanges = [];
    const watcher = new MutationObserver((changes) => window.areaChanges.push(...changes));
    document.querySelectorAll("main section").forEach((section) =>
      watcher.observe(section, {subtree: true, childList: true, attributes: true, characterData: true}));
    watcher.observe(document.querySelector("main"), {attributes: true, childList: true});
  });
  const results = [{step: "(start)", label, ...(await page.evaluate(seen))}];
  for (const step of steps) {
    if (step === "{Escape}") {
      await box.focus();
      await page.keyboard.press("Escape");
    } else if (step === "{Choose}") {
      await page.click("#find [role=region] tbody a");
    } else {
      await box.focus();
      await box.evaluate((input) => input.select());
      await page.keyboard.press("Backspace");
      await page.keyboard.type(step);
    }
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
    results.push({step, label, ...(await page.evaluate(seen))});
  }
  return results;
}

async function print(browser, file) {
  const page = await open(browser, file, {media: "print", width: 794, height: 1123});
  return page.evaluate(() => {
    const displays = (selector) => {
      const found = new Set();
      document.querySelectorAll(selector).forEach((e) => found.add(getComputedStyle(e).display));
      return [...found].sort();
    };
    const visibilities = new Set();
    document.querySelectorAll("tbody").forEach((e) =>
      visibilities.add(getComputedStyle(e).contentVisibility));
    const find = document.querySelector("search");
    // The words of the name, date, size and download cells that the page breaks over two lines.
    const broken = [];
    document.querySelectorAll("tbody th, tbody td:nth-child(-n+5)").forEach((cell) => {
      const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (const match of node.data.matchAll(/\S+/g)) {
          const range = document.createRange();
          range.setStart(node, match.index);
          range.setEnd(node, match.index + match[0].length);
          const tops = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
          if (tops.size > 1) broken.push(match[0]);
        }
      }
    });
    return {rows: displays("tbody tr"), heads: displays("thead"), tables: displays("table"),
            cells: displays("tbody td"), "content-visibility": [...visibilities].sort(),
            filter: find && find.checkVisibility() ? "shown" : "none", broken};
  });
}

async function axe(browser, file, scheme, typed) {
  const page = await open(browser, file, {scheme});
  if (typed) await typeInto(page, typed);
  const source = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
  await page.evaluate(source);
  return page.evaluate(async () => {
    // Every row laid out, so that each one's colours are checked too.
    document.querySelectorAll("tbody").forEach((e) => (e.style.contentVisibility = "visible"));
    const result = await window.axe.run(document, {resultTypes: ["violations"]});
    return result.violations.map((v) =>
      v.id + ": " + v.nodes.slice(0, 3).map((n) => n.target.join(" ") + " " + n.failureSummary)
          .join(" | "));
  });
}

async function shift(browser, file) {
  const page = await open(browser, file);
  return page.evaluate(() => new Promise((done) => {
    let total = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) total += entry.value;
    }).observe({type: "layout-shift", buffered: true});
    requestAnimationFrame(() => setTimeout(() => done({"layout-shift": total})));
  }));
}

function format(result) {
  const record = (fields) => Object.keys(fields).map((name) => {
    const value = fields[name];
    return name + " " + (Array.isArray(value) ? value.join("|") : String(value));
  }).join("\n");
  if (!Array.isArray(result)) return record(result);
  return result.map((item) => (typeof item === "object" ? record(item) : String(item)))
      .join(result.length && typeof result[0] === "object" ? "\n\n" : "\n");
}

async function noscript(browser, file) {
  const page = await open(browser, file, {noScripts: true});
  // Page functions run through the protocol even with the page's scripts off.
  return page.evaluate(() => {
    let rows = 0;
    document.querySelectorAll("main tbody tr").forEach((row) => {
      if (row.checkVisibility()) rows++;
    });
    const room = document.getElementById("find");
    return {rows, "filter-room": room ? room.getBoundingClientRect().height : "none",
            search: document.querySelectorAll("search, input").length};
  });
}

async function main() {
  const [mode, file, ...rest] = process.argv.slice(2);
  if (!mode || !file) throw new Error("usage: node page-driver.js MODE PAGE [ARGUMENT...]");
  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking"];
  if (mode === "filter-ax") args.push("--force-renderer-accessibility");
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args});
  try {
    let result;
    if (mode === "tree") result = await tree(browser, file);
    else if (mode === "filter" || mode === "filter-ax") result = await filter(browser, file, rest);
    else if (mode === "address") result = await address(browser, file, rest[0] || "");
    else if (mode === "widths") result = await widths(browser, file, rest);
    else if (mode === "target") result = await target(browser, file, rest[0] || "");
    else if (mode === "print") result = await print(browser, file);
    else if (mode === "axe") result = await axe(browser, file, rest[0] || "light", rest[1] || "");
    else if (mode === "shift") result = await shift(browser, file);
    else if (mode === "noscript") result = await noscript(browser, file);
    else throw new Error("unknown mode " + mode);
    process.stdout.write(format(result) + "\n");
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  process.stderr.write("page-driver: " + (error && error.stack ? error.stack : error) + "\n");
  process.exit(1);
});
