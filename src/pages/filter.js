(function () {
  var room = document.getElementById("find");
  if (!room) return;
  function make(tag, attributes, text) {
    var element = document.createElement(tag);
    for (var name in attributes) element.setAttribute(name, attributes[name]);
    if (text) element.textContent = text;
    return element;
  }
  // A count with its thousands parted by commas, as the page writes it (and without the first
  // toLocaleString's cost of loading the locale's data, which comes while the page is parsed).
  function grouped(n) { return String(n).replace(/\B(?=(\d{3})+$)/g, ","); }
  function files(n) { return n === 1 ? " file" : " files"; }
  var search = make("search", {"aria-label": "Filter"});
  var box = make("input", {type: "search", id: "filter", autocomplete: "off", spellcheck: "false",
                           "aria-describedby": "filter-status"});
  var status = make("p", {id: "filter-status", role: "status", "aria-live": "polite"});
  search.appendChild(make("label", {"for": "filter"}, "Show only files holding"));
  search.appendChild(box);
  search.appendChild(status);
  var total = Number(room.getAttribute("data-files"));
  var everything = "All " + grouped(total) + files(total);
  status.textContent = everything;
  room.appendChild(search);

  // The areas and their rows as far as the page has come: each row's fields in lower case, parted
  // by line breaks so that no word runs from one field or description line into the next.
  var areas = [];
  var main = null;
  var loading = true;
  function fieldTexts(node, parts) {
    for (var child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 3) {
        parts.push(child.data);
      } else if (child.nodeType === 1) {
        parts.push("\n");
        fieldTexts(child, parts);
        parts.push("\n");
      }
    }
  }
  function rowText(row) {
    var parts = [];
    for (var i = 0; i < row.cells.length; i++) {
      var cell = row.cells[i];
      if (cell.childElementCount === 0) parts.push(cell.textContent);
      else fieldTexts(cell, parts);
      parts.push("\n");
    }
    return parts.join("").toLowerCase();
  }
  // A whole block's texts at once from its markup, every tag a line break, which is several times
  // quicker than reading row by row; false (nothing read) when its rows do not part as expected.
  var Entities = {"&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": "\"", "&nbsp;": "\u00A0"};
  function readBlock(area, block) {
    var texts = block.innerHTML.split("</tr>");
    var rows = block.rows;
    if (texts.length !== rows.length + 1) return false;
    for (var i = 0; i < rows.length; i++) {
      area.rows.push(rows[i]);
      area.texts.push(texts[i].replace(/<[^>]*>/g, "\n")
          .replace(/&(amp|lt|gt|quot|nbsp);/g, function (entity) { return Entities[entity]; })
          .toLowerCase());
    }
    return true;
  }
  function areaOf(section) {
    var link = document.querySelector(".areas a[href=\"#" + section.id + "\"]");
    var item = link ? link.parentNode : null;
    var count = item ? item.querySelector(".count") : null;
    var heading = section.querySelector("h2");
    var table = section.querySelector("table");
    return {section: section, heading: heading, table: table,
            name: heading ? heading.textContent.toLowerCase() : "", item: item, count: count,
            countHtml: count ? count.innerHTML : "", rows: [], texts: [], blocks: 0, blockRows: 0,
            shown: -1};
  }
  // Reads the rows the parser has given since the last call (the last row of a page still
  // loading may be incomplete, and waits); returns whether all of them were read in the time.
  function readRows(until) {
    if (!main) main = document.querySelector("main");
    if (!main) return true;
    var sections = main.children;
    for (var s = 0; s < sections.length; s++) {
      var section = sections[s];
      if (section.tagName !== "SECTION" || !section.id) continue;
      var area = areas.length && areas[areas.length - 1].section === section ? areas[areas.length - 1]
          : null;
      if (!area) {
        for (var a = 0; a < areas.length && !area; a++) if (areas[a].section === section) area = areas[a];
      }
      if (!area) {
        area = areaOf(section);
        if (!area.table) continue;
        areas.push(area);
      }
      var blocks = area.table.tBodies;
      for (; area.blocks < blocks.length; area.blocks++, area.blockRows = 0) {
        var rows = blocks[area.blocks].rows;
        var last = loading && s === sections.length - 1 && area.blocks === blocks.length - 1;
        var end = last ? rows.length - 1 : rows.length;
        if (!last && area.blockRows === 0 && readBlock(area, blocks[area.blocks])) continue;
        for (; area.blockRows < end; area.blockRows++) {
          area.rows.push(rows[area.blockRows]);
          area.texts.push(rowText(rows[area.blockRows]));
          if (until && (area.blockRows & 63) === 0 && Date.now() > until) {
            area.blockRows++;
            return false;
          }
        }
        if (last) return true;
      }
    }
    return true;
  }
  var idle = window.requestIdleCallback || function (run) {
    return setTimeout(function () { run({timeRemaining: function () { return 8; }}); }, 1);
  };
  function readWhileIdle(deadline) {
    if (!readRows(Date.now() + Math.max(deadline.timeRemaining() - 2, 1)) || loading) idle(readWhileIdle);
  }
  idle(readWhileIdle);

  // The rows that hold every word are shown as copies in a panel of their own that lies over the
  // page under the box, at most Shown at a time: the areas' tables underneath are never changed,
  // so that a keystroke changes a few hundred elements at most however many rows the page has,
  // and a screen reader's view of the tables is never rebuilt. Clearing empties and closes it.
  var Shown = 50;
  var results = null;
  var more = null;
  var found = [];
  var rendered = 0;
  var groups = 0;
  var filtered = false;
  var typedText = "";
  function wordsOf(typed) {
    return typed.toLowerCase().split(/\s+/).filter(function (word) { return word !== ""; });
  }
  // Empties the box and the panel, which closes, and puts the focus back in the box.
  function clear() {
    box.value = "";
    apply();
    box.focus();
  }
  function makePanel() {
    results = make("div", {id: "filter-results", "class": "results", role: "region",
                           "aria-label": "Files found"});
    more = make("button", {type: "button", "class": "more"});
    more.addEventListener("click", function () { render(Shown); });
    results.appendChild(more);
    results.addEventListener("keydown", function (event) {
      if (event.key === "Escape") {
        event.preventDefault();
        clear();
      }
    });
    // A result chosen closes the panel, and its link lands on the row in the area's table.
    results.addEventListener("click", function (event) {
      if (event.target.closest && event.target.closest("a[href^=\"#\"]")) {
        box.value = "";
        apply();
      }
    });
    box.setAttribute("aria-controls", "filter-results");
    room.appendChild(results);
  }
  function render(count) {
    var end = Math.min(found.length, rendered + count);
    var area = rendered > 0 ? found[rendered - 1].area : null, block = null;
    var blocks = results.querySelectorAll("tbody");
    if (rendered > 0) block = blocks[blocks.length - 1];
    var fragment = document.createDocumentFragment();
    for (var i = rendered; i < end; i++) {
      var hit = found[i];
      if (!block || hit.area !== area) {
        area = hit.area;
        var id = "found-" + ++groups;
        var table = make("table", {"aria-labelledby": id});
        if (area.table.className) table.className = area.table.className;
        table.appendChild(area.table.tHead.cloneNode(true));
        block = document.createElement("tbody");
        table.appendChild(block);
        fragment.appendChild(make("h2", {id: id}, area.heading.textContent));
        fragment.appendChild(table);
      }
      var copy = hit.row.cloneNode(true);
      copy.removeAttribute("id");
      block.appendChild(copy);
    }
    results.insertBefore(fragment, more);
    rendered = end;
    more.hidden = rendered >= found.length;
    if (!more.hidden) more.textContent = "Show " + grouped(Math.min(Shown, found.length - rendered)) +
        " more of " + grouped(found.length - rendered) + " not shown";
    tell();
  }
  function tell() {
    status.textContent = !filtered ? everything
        : found.length === 0 ? "No file holds \u201C" + typedText + "\u201D: 0 of " + grouped(total) + files(total)
        : grouped(found.length) + " of " + grouped(total) + files(total) +
          (found.length > rendered ? ", the first " + grouped(rendered) + " shown" : "");
  }
  function setAddress(typed) {
    try {
      var address = new URL(location.href);
      if (typed === "") address.searchParams.delete("q");
      else address.searchParams.set("q", typed);
      if (address.href !== location.href) history.replaceState(history.state, "", address.href);
    } catch (error) {
      // An address that cannot be changed (as some browsers' file: pages) keeps the search out.
    }
  }
  function apply() {
    readRows(0);
    var typed = box.value.trim();
    typedText = typed;
    var words = wordsOf(typed);
    var wasFiltered = filtered;
    filtered = words.length > 0;
    found = [];
    areas.forEach(function (area) {
      var shownArea = area.rows.length;
      if (filtered) {
        var rest = words.filter(function (word) { return area.name.indexOf(word) < 0; });
        shownArea = 0;
        for (var i = 0; i < area.texts.length; i++) {
          var text = area.texts[i], holds = true;
          for (var w = 0; w < rest.length && holds; w++) holds = text.indexOf(rest[w]) >= 0;
          if (holds) {
            found.push({area: area, row: area.rows[i]});
            shownArea++;
          }
        }
      }
      if (area.item && area.item.hidden !== (shownArea === 0)) area.item.hidden = shownArea === 0;
      if (area.count && (filtered || wasFiltered) && shownArea !== area.shown) {
        if (filtered) area.count.textContent = grouped(shownArea) + " of " + grouped(area.rows.length) + files(area.rows.length);
        else area.count.innerHTML = area.countHtml;
      }
      area.shown = filtered ? shownArea : -1;
    });
    if (filtered && !results) makePanel();
    if (results) {
      while (results.firstChild !== more) results.removeChild(results.firstChild);
      rendered = 0;
      if (filtered) render(Shown);
      if (results.hidden === filtered) results.hidden = !filtered;
    }
    tell();
    setAddress(typed);
  }
  box.addEventListener("input", apply);
  box.addEventListener("keydown", function (event) {
    if (event.key === "Escape" && box.value !== "") {
      event.preventDefault();
      clear();
    }
  });
  // A search in the address (all.html?q=viewer) is shown at once on the rows come so far, and
  // again on all of them when the page is complete.
  var asked = new URLSearchParams(location.search).get("q");
  if (asked) {
    box.value = asked;
    apply();
  }
  function complete() {
    loading = false;
    if (box.value.trim() !== "") apply();
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", complete);
  else complete();
})();
