(function () {
  var room = document.getElementById("find");
  var main = document.querySelector("main");
  if (!room || !main) return;
  function make(tag, attributes, text) {
    var element = document.createElement(tag);
    for (var name in attributes) element.setAttribute(name, attributes[name]);
    if (text) element.textContent = text;
    return element;
  }
  function grouped(n) { return n.toLocaleString("en-US"); }
  function files(n) { return n === 1 ? " file" : " files"; }
  var search = make("search", {"aria-label": "Filter"});
  var box = make("input", {type: "search", id: "filter", autocomplete: "off", spellcheck: "false",
                           "aria-describedby": "filter-status"});
  var status = make("p", {id: "filter-status", role: "status", "aria-live": "polite"});
  search.appendChild(make("label", {"for": "filter"}, "Show only files holding"));
  search.appendChild(box);
  search.appendChild(status);
  // The blocks laid out near the window, as the browser tells.
  var laidOut = new Set();
  document.addEventListener("contentvisibilityautostatechange", function (event) {
    if (event.skipped) laidOut.delete(event.target);
    else laidOut.add(event.target);
  }, true);
  var total = Number(room.getAttribute("data-files"));
  var everything = "All " + grouped(total) + files(total);
  status.textContent = everything;
  room.appendChild(search);
  // Each area's blocks and rows with their lower-case texts, read block by block while the page
  // is idle (or at once on the first keystroke before that).
  var areas = null;
  var waiting = [];
  function findAreas() {
    areas = [];
    main.querySelectorAll("section").forEach(function (section) {
      var link = document.querySelector(".areas a[href=\"#" + section.id + "\"]");
      var item = link ? link.parentNode : null;
      var count = item ? item.querySelector(".count") : null;
      var area = {section: section, name: section.querySelector("h2").textContent.toLowerCase(),
                  item: item, count: count, countHtml: count ? count.innerHTML : "", blocks: [],
                  rows: 0, shown: 0, filtered: false};
      section.querySelectorAll("tbody").forEach(function (block) {
        var b = {block: block, rows: null, texts: null, shown: null, wanted: null, hidden: 0,
                 empty: false, shownRows: 0};
        area.blocks.push(b);
        waiting.push({area: area, block: b});
      });
      areas.push(area);
    });
  }
  function read(entry) {
    var b = entry.block;
    b.rows = Array.prototype.slice.call(b.block.rows);
    // The block's text at once: each row's text follows a line break of the markup.
    var texts = b.block.textContent.toLowerCase().split("\n");
    b.texts = texts.length === b.rows.length + 2 ? texts.slice(1, -1)
        : b.rows.map(function (row) { return row.textContent.toLowerCase(); });
    b.shown = b.rows.map(function () { return true; });
    b.wanted = b.shown.slice();
    b.shownRows = b.rows.length;
    entry.area.rows += b.rows.length;
    entry.area.shown += b.rows.length;
  }
  var idle = window.requestIdleCallback || function (run) {
    return setTimeout(function () { run({timeRemaining: function () { return 8; }}); }, 1);
  };
  var next = 0;
  function readWhileIdle(deadline) {
    if (!areas) findAreas();
    while (next < waiting.length && deadline.timeRemaining() > 2) read(waiting[next++]);
    if (next < waiting.length) idle(readWhileIdle);
  }
  idle(readWhileIdle);
  // A block a browser has laid out near the window stays laid out, hidden or not, until a frame
  // finds it away from the window: one of those that gets rows back has them moved into a new
  // block, which is laid out only if it is near the window. A browser without the event moves none.
  function fresh(b) {
    var block = document.createElement("tbody");
    while (b.block.firstChild) block.appendChild(b.block.firstChild);
    b.block.parentNode.replaceChild(block, b.block);
    laidOut.delete(b.block);
    b.block = block;
  }
  function apply() {
    if (!areas) findAreas();
    while (next < waiting.length) read(waiting[next++]);
    var typed = box.value.trim();
    var wanted = typed.toLowerCase();
    var filtered = wanted !== "";
    var shownAll = 0;
    areas.forEach(function (area) {
      var whole = !filtered || area.name.indexOf(wanted) >= 0;
      var shownArea = 0;
      area.blocks.forEach(function (b) {
        var count = b.rows.length, shownBlock = count, i;
        if (!whole) {
          shownBlock = 0;
          for (i = 0; i < count; i++) {
            var show = b.texts[i].indexOf(wanted) >= 0;
            b.wanted[i] = show;
            if (show) shownBlock++;
          }
        } else if (b.hidden > 0) {
          for (i = 0; i < count; i++) b.wanted[i] = true;
        }
        var empty = shownBlock === 0;
        if (!empty && (b.hidden > 0 || shownBlock < count)) {
          for (i = 0; i < count; i++) {
            if (b.wanted[i] !== b.shown[i]) {
              b.rows[i].hidden = !b.wanted[i];
              b.shown[i] = b.wanted[i];
              b.hidden += b.wanted[i] ? -1 : 1;
            }
          }
        }
        if (!empty && (b.empty || b.shownRows < shownBlock) && laidOut.has(b.block)) fresh(b);
        b.shownRows = shownBlock;
        if (empty !== b.empty) {
          b.block.hidden = empty;
          b.empty = empty;
        }
        shownArea += shownBlock;
      });
      if (area.section.hidden !== (shownArea === 0)) {
        area.section.hidden = shownArea === 0;
        if (area.item) area.item.hidden = shownArea === 0;
      }
      if (area.count && (filtered !== area.filtered || shownArea !== area.shown)) {
        if (filtered) area.count.textContent = grouped(shownArea) + " of " + grouped(area.rows) + files(area.rows);
        else area.count.innerHTML = area.countHtml;
      }
      area.filtered = filtered;
      area.shown = shownArea;
      shownAll += shownArea;
    });
    status.textContent = !filtered ? everything
        : shownAll === 0 ? "No file holds \u201C" + typed + "\u201D: 0 of " + grouped(total) + files(total)
        : grouped(shownAll) + " of " + grouped(total) + files(total);
  }
  box.addEventListener("input", apply);
  box.addEventListener("keydown", function (event) {
    if (event.key === "Escape" && box.value !== "") {
      event.preventDefault();
      box.value = "";
      apply();
    }
  });
})();
