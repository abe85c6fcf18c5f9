// 2,000 tsln-view with a typical attribute mix, mounted and then changed once
// each, against 2,000 divs carrying the same declarations inline.
const N = 2000;
const ATTRS = { d: 'h', g: 'md', p: 'sm', ah: 'c', av: 'c', bgc: 'su', br: 'md', bw: 'xs', w: '120', h: '32' };
const INLINE = 'display: flex; flex-direction: row; gap: var(--spacing-md); padding: var(--spacing-sm); justify-content: center; align-items: center; align-content: center; background-color: var(--surface); border-radius: var(--border-radius-md); border: var(--border-width-xs) solid var(--border); box-sizing: border-box; flex-grow: 0; flex-shrink: 1; flex-basis: auto; width: 120px; min-width: 120px; max-width: 120px; height: 32px; min-height: 32px; max-height: 32px;';

const host = document.createElement('div');
document.body.append(host);

function time(fn) {
  const t = performance.now();
  fn();
  void host.offsetHeight; // style and layout are part of the cost
  return performance.now() - t;
}

function runViews() {
  host.replaceChildren();
  const els = [];
  const mount = time(() => {
    const frag = document.createDocumentFragment();
    for (let i = 0; i < N; i++) {
      const el = document.createElement('tsln-view');
      for (const [k, v] of Object.entries(ATTRS)) el.setAttribute(k, v);
      els.push(el);
      frag.append(el);
    }
    host.append(frag);
  });
  const update = time(() => { for (const el of els) el.setAttribute('w', '140'); });
  return { mount, update };
}

function runDivs() {
  host.replaceChildren();
  const els = [];
  const mount = time(() => {
    const frag = document.createDocumentFragment();
    for (let i = 0; i < N; i++) {
      const el = document.createElement('div');
      el.setAttribute('style', INLINE);
      els.push(el);
      frag.append(el);
    }
    host.append(frag);
  });
  const update = time(() => { for (const el of els) el.style.cssText = INLINE.replaceAll('120px', '140px'); });
  return { mount, update };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

window.runBench = (rounds) => {
  const v = [];
  const d = [];
  for (let i = 0; i < rounds; i++) {
    v.push(runViews());
    d.push(runDivs());
  }
  host.replaceChildren();
  return {
    views: { mount: median(v.map((x) => x.mount)), update: median(v.map((x) => x.update)) },
    divs: { mount: median(d.map((x) => x.mount)), update: median(d.map((x) => x.update)) },
  };
};
window.benchReady = true;
