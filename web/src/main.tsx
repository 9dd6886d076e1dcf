// Entry of index.html: decides the window's role and renders the interface.

import { createRoot } from "react-dom/client";
import "./styles/index.css";
import { App } from "./app/App";
import { windowRole } from "./app/windowRole";

const role = windowRole();
createRoot(document.getElementById("root")!).render(<App role={role} />);
